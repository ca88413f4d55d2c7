import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { isPlainObject } from "../../client/kit/isPlainObject";
import { approvalAnswer, edgeApprovals, edgeCall, edgeSession, onEdgeConnection, onEdgeEvent } from "../desktopCommands";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { translateDesktop } from "../i18n/translateDesktop";
import { subscribeWhileMounted } from "../canvas/useCanvas";
import { folderSessionIds, listedSessions, type OpenTarget, type ShellView } from "./conversations";
import { approvalItem, NativeApprovals, type AnswerChoice } from "./nativeApprovals";
import {
  followerOnConnected,
  followerOnOpenFailed,
  followerOnReady,
  followerOnShown,
  initialFollower,
  type FollowerState,
} from "./sessionFollower";

/** The host's event channel: listeners in the order they were added. */
export interface HostChannel<Message> {
  subscribe(listener: (message: Message) => void): () => void;
  emit(message: Message): void;
}

export function useHostChannel<Message>(): HostChannel<Message> {
  return useMemo(() => {
    const listeners = new Set<(message: Message) => void>();
    return {
      subscribe: (listener) => {
        // Its own wrapper, so one function subscribed twice is two listeners.
        const entry = (message: Message) => listener(message);
        listeners.add(entry);
        return () => void listeners.delete(entry);
      },
      emit: (message) => [...listeners].forEach((listener) => listener(message)),
    };
  }, []);
}

async function followedSession(): Promise<unknown> {
  try {
    return await edgeSession();
  } catch {
    return null;
  }
}

/** Keeps the shell on the agent's conversation and the agent on the shell's. */
export function useSessionFollower(open: (target: OpenTarget) => void, ready: boolean) {
  const [state, setState] = useState<FollowerState>(initialFollower);
  const stateRef = useRef(state);
  const readyRef = useRef(ready);
  readyRef.current = ready;
  const openRef = useRef(open);
  openRef.current = open;

  const update = useCallback((next: FollowerState) => {
    stateRef.current = next;
    setState(next);
  }, []);

  useEffect(
    () =>
      subscribeWhileMounted(() =>
        onEdgeEvent((event) => {
          if (!isPlainObject(event) || event.event !== "session.connected") return;
          const step = followerOnConnected(stateRef.current, event, Date.now(), readyRef.current);
          update(step.state);
          if (step.open) openRef.current(step.open);
        }),
      ),
    [update],
  );

  useEffect(() => {
    if (!ready) return;
    let live = true;
    void followedSession().then((session) => {
      if (live) update(followerOnReady(stateRef.current, session));
    });
    return () => {
      live = false;
    };
  }, [ready, update]);

  const lastShown = useRef<string | null>(null);
  const onShown = useCallback(
    (view: ShellView) => {
      // The shell may report the same view again (with a new host object): only a change counts.
      const text = JSON.stringify(view);
      if (text === lastShown.current) return;
      lastShown.current = text;
      const step = followerOnShown(stateRef.current, view, Date.now());
      update(step.state);
      if (!step.open) return;
      const { wanted, params } = step.open;
      edgeCall("conversation.open", params)
        .catch(() => ({ ok: false }))
        .then((reply) => {
          if (isPlainObject(reply) && reply.ok === false) update(followerOnOpenFailed(stateRef.current, wanted));
        });
    },
    [update],
  );

  return { landing: state.landing, voiceTo: state.voiceTo, edgeSession: state.edgeSession, onShown };
}

/** Which of the agent's conversations are folder conversations. */
export function useFolderSessions(connected: boolean | null): ReadonlySet<string> {
  const [ids, setIds] = useState<ReadonlySet<string>>(() => new Set());
  const sequence = useRef(0);
  const lastConnected = useRef<string | null>(null);

  const refresh = useCallback(() => {
    const at = ++sequence.current;
    edgeCall("conversation.list", {}).then(
      (reply) => {
        if (at !== sequence.current) return;
        const sessions = listedSessions(reply);
        if (sessions === null) return;
        const next = folderSessionIds(sessions);
        setIds((previous) => (sameSet(previous, next) ? previous : next));
      },
      () => {},
    );
  }, []);

  useEffect(() => {
    if (connected === true) refresh();
  }, [connected, refresh]);

  useEffect(
    () =>
      subscribeWhileMounted(() =>
        onEdgeEvent((event) => {
          if (!isPlainObject(event)) return;
          if (event.event === "session.turn_complete") refresh();
          if (event.event === "session.connected") {
            const seen = [String(event.session_id ?? ""), String(event.agent_id ?? ""), String(event.explicit === true)].join("|");
            if (seen !== lastConnected.current) {
              lastConnected.current = seen;
              refresh();
            }
          }
        }),
      ),
    [refresh],
  );
  return ids;
}

function sameSet(a: ReadonlySet<string>, b: ReadonlySet<string>): boolean {
  return a.size === b.size && [...a].every((id) => b.has(id));
}

/** The native approvals from the root's mount: the listener first, then the one first fetch. */
export function useNativeApprovals() {
  const t = useDesktopTranslate();
  const store = useMemo(() => new NativeApprovals({ approvalAnswer }, translateDesktop), []);
  useEffect(() => {
    const stopEvents = subscribeWhileMounted(
      () => onEdgeEvent((event) => store.onEvent(event)),
      (isMounted) => {
        edgeApprovals().then(
          (requests) => {
            if (isMounted()) store.onLoaded(requests);
          },
          () => {},
        );
      },
    );
    const stopConnection = subscribeWhileMounted(() => onEdgeConnection((connected) => store.onConnection(connected)));
    return () => {
      stopEvents();
      stopConnection();
    };
  }, [store]);
  const entries = useSyncExternalStore(store.subscribe, store.snapshot);
  const items = useMemo(() => entries.map((entry) => approvalItem(entry, t)), [entries, t]);
  const answer = useCallback((id: string, choice: AnswerChoice) => store.answer(id, choice), [store]);
  return useMemo(() => ({ items, answer }), [items, answer]);
}
