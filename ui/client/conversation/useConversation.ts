import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { isCookieAuthActive } from "../api/authSession";
import { storedApiKey } from "../api/currentAgent";
import { SessionChangedError } from "../api/errors";
import { captureGeneration } from "../kit/generationGuard";
import { newUuid } from "../kit/uuid";
import { RealtimeSocket, type RealtimeMessage } from "../realtime/RealtimeSocket";
import type { ConversationApi } from "./conversationApi";
import { conversationReducer } from "./conversationReducer";
import type { ConversationCallback, ConversationEffect } from "./effects";
import { encodeFile } from "./encodeFile";
import { initialState } from "./engineState";
import { mergeOlderPage, oldestStoredId, PAGE_SIZE, readHistoryPage } from "./historyMerge";
import type { ConversationInput } from "./inputs";
import type { ConversationState, EncodedAttachment, QueuedChip, QueueWhen, ReplyTarget, StopMode } from "./types";

export interface ConversationCallbacks {
  onTurnStart?: () => void;
  onDelta?: (text: string) => void;
  onComplete?: () => void;
  onRetracted?: () => void;
}

export interface ConversationOptions {
  convId: string;
  api: ConversationApi;
  callbacks?: ConversationCallbacks;
  /** The socket belongs to this key and outlives changes of `convId`. */
  socketKey?: string;
  /** False: no history is loaded (every page is empty). */
  history?: boolean;
}

export interface SendOptions {
  sessionId?: string;
  requestId?: string;
  voice?: boolean;
  unified?: { agentId: string };
  replyTo?: ReplyTarget | null;
  attachments?: readonly File[];
}

export interface ConversationController extends ConversationState {
  loadOlder: () => Promise<number>;
  reload: () => void;
  /** Resolves false when the message did not leave; the engine then gives its text and files back. */
  send: (text: string, options?: SendOptions) => Promise<boolean>;
  queue: (text: string, when: QueueWhen, replyTo?: ReplyTarget | null) => void;
  updateChip: (patch: Partial<Pick<QueuedChip, "text" | "when">>) => void;
  cancelChip: () => void;
  stop: (mode: StopMode) => void;
  cancel: () => void;
  suppressRequest: (requestId: string) => void;
  ignoreSession: (sessionId: string) => void;
  clearStream: () => void;
  clearAttachmentError: () => void;
  clearQueueRefusal: () => void;
  canWrite: boolean;
  /** For conversations that queue, stop and post over REST: what they did, for the engine to show. */
  local: {
    placeChip: (chip: QueuedChip) => void;
    editChip: (patch: Partial<Pick<QueuedChip, "text" | "when">>) => void;
    dropChip: (giveBack: boolean) => void;
    showStop: (mode: StopMode) => void;
    giveBack: (text: string, files: readonly File[], replyTo: ReplyTarget | null) => void;
  };
}

/** The socket's credential: the stored API key, else an empty key for a cookie session, else none. */
function socketCredential(): string | null {
  const key = storedApiKey();
  if (key) return key;
  return isCookieAuthActive() ? "" : null;
}

/**
 * Keeps one conversation open: runs the engine's reducer and does what it asks
 * (socket sends, history loads, the declined timer, the callbacks). Every
 * asynchronous result is checked against the open conversation and the
 * sign-in generation before it goes back in.
 */
export function useConversation(options: ConversationOptions): ConversationController {
  const { convId, socketKey = null, history = true } = options;
  const stateRef = useRef<ConversationState>(initialState(convId, socketKey));
  const [state, setState] = useState(stateRef.current);
  const socketRef = useRef<RealtimeSocket | null>(null);
  const apiRef = useRef(options.api);
  apiRef.current = options.api;
  const callbacksRef = useRef(options.callbacks);
  callbacksRef.current = options.callbacks;
  const historyRef = useRef(history);
  historyRef.current = history;
  const declinedTimerRef = useRef<ReturnType<typeof setTimeout> | null>(null);
  const sendOutcomes = useRef(new Map<string, boolean>());

  const epoch = useCallback(() => stateRef.current.epoch, []);

  const dispatch = useCallback((input: ConversationInput) => {
    const step = conversationReducer(stateRef.current, input, Date.now());
    stateRef.current = step.state;
    setState(step.state);
    // The runner and the dispatcher call each other; the runner reads only refs, so the
    // one made at the first render serves for the hook's whole life.
    for (const effect of step.effects) run(effect);
  }, []);

  const run = (effect: ConversationEffect): void => {
    switch (effect.type) {
      case "socketSend": {
        let ok = true;
        try {
          const socket = socketRef.current;
          if (!socket) throw new Error("WebSocket is not connected");
          socket.send(effect.messageType, effect.payload);
        } catch {
          ok = false;
        }
        if (effect.tag) {
          if (effect.tag.kind === "message") sendOutcomes.current.set(effect.tag.clientId, ok);
          dispatch({ type: "socketSendResult", tag: effect.tag, ok });
        }
        return;
      }
      case "loadNewest": {
        const current = captureGeneration(epoch);
        const { load } = effect;
        const answer = historyRef.current
          ? apiRef.current.getMessages(effect.convId, { limit: PAGE_SIZE })
          : Promise.resolve({ messages: [], has_more: false });
        answer.then(
          (body) => current() && dispatch({ type: "newestLoaded", epoch: effect.epoch, load, page: readHistoryPage(body) }),
          (error: unknown) => {
            if (error instanceof SessionChangedError || !current()) return;
            dispatch({ type: "newestFailed", epoch: effect.epoch, load });
          },
        );
        return;
      }
      case "startDeclinedTimer":
        if (declinedTimerRef.current) clearTimeout(declinedTimerRef.current);
        declinedTimerRef.current = setTimeout(() => {
          declinedTimerRef.current = null;
          dispatch({ type: "declinedElapsed", token: effect.token });
        }, effect.ms);
        return;
      case "cancelDeclinedTimer":
        if (declinedTimerRef.current) clearTimeout(declinedTimerRef.current);
        declinedTimerRef.current = null;
        return;
      case "callback":
        notify(callbacksRef.current, effect.name, effect.text ?? "");
        return;
      case "resubscribe":
        socketRef.current?.resubscribe(effect.sessionId);
        return;
    }
  };

  // The socket lives per socket key (else per conversation); a new one starts everything afresh.
  const socketIdentity = socketKey ?? convId;
  useEffect(() => {
    dispatch({ type: "open", convId, socketKey });
    const credential = socketCredential();
    // A conversation that names nobody (no session, or an agent's feed without the agent) is never followed.
    if (credential === null || socketIdentity === "" || socketIdentity === "unified:") return undefined;
    const socket = new RealtimeSocket(credential);
    socketRef.current = socket;
    const onMessage = (message: RealtimeMessage) => {
      if (socketRef.current !== socket) return;
      dispatch({
        type: "realtime",
        message,
        socketSession: socket.getCurrentSessionId(),
        freshIds: [newUuid(), newUuid()],
      });
    };
    socket.on("*", onMessage);
    const stopDrop = socket.onDrop(() => socketRef.current === socket && dispatch({ type: "dropped" }));
    socket.connect(convId).catch(() => {
      // A failed first connect is a drop like any other: the socket retries by itself.
    });
    return () => {
      stopDrop();
      socketRef.current = null;
      socket.disconnect();
      if (declinedTimerRef.current) clearTimeout(declinedTimerRef.current);
      declinedTimerRef.current = null;
    };
    // A change of convId alone is followed on the same socket (below); only the socket's identity reopens it.
  }, [socketIdentity, dispatch]);

  useEffect(() => {
    if (stateRef.current.convId !== convId && stateRef.current.socketKey === socketKey && socketKey !== null) {
      dispatch({ type: "follow", convId });
    }
  }, [convId, socketKey, dispatch]);

  const send = useCallback(
    async (text: string, sendOptions: SendOptions = {}): Promise<boolean> => {
      const current = captureGeneration(epoch);
      const files = sendOptions.attachments ?? [];
      const replyTo = sendOptions.replyTo ?? null;
      let attachments: EncodedAttachment[];
      try {
        attachments = await Promise.all(files.map(encodeFile));
      } catch {
        if (current()) dispatch({ type: "sendUnreadable", text, files, replyTo });
        return false;
      }
      if (!current()) return false;
      const clientId = newUuid();
      const input: ConversationInput = {
        type: "send",
        clientId,
        requestId: sendOptions.requestId ?? newUuid(),
        text,
        replyTo,
        attachments,
        files,
      };
      if (sendOptions.sessionId !== undefined) input.sessionId = sendOptions.sessionId;
      if (sendOptions.voice) input.voice = true;
      if (sendOptions.unified) input.unifiedAgentId = sendOptions.unified.agentId;
      dispatch(input);
      const ok = sendOutcomes.current.get(clientId) ?? false;
      sendOutcomes.current.delete(clientId);
      return ok;
    },
    [dispatch, epoch],
  );

  const loadOlder = useCallback(async (): Promise<number> => {
    const held = stateRef.current;
    const oldest = oldestStoredId(held.messages);
    if (oldest === null || !historyRef.current) return 0;
    const current = captureGeneration(epoch);
    try {
      const page = readHistoryPage(await apiRef.current.getMessages(held.convId, { limit: PAGE_SIZE, before: oldest }));
      if (!current()) return 0;
      const { added } = mergeOlderPage(stateRef.current, page);
      dispatch({ type: "olderLoaded", epoch: held.epoch, page });
      return added;
    } catch {
      return 0;
    }
  }, [dispatch, epoch]);

  const actions = useMemo(
    () => ({
      loadOlder,
      send,
      reload: () => dispatch({ type: "reload" }),
      queue: (text: string, when: QueueWhen, replyTo?: ReplyTarget | null) =>
        dispatch({ type: "queue", id: newUuid(), text, when, replyTo: replyTo ?? null }),
      updateChip: (patch: Partial<Pick<QueuedChip, "text" | "when">>) => dispatch({ type: "updateChip", patch }),
      cancelChip: () => dispatch({ type: "cancelChip" }),
      stop: (mode: StopMode) => dispatch({ type: "stop", mode }),
      cancel: () => dispatch({ type: "cancel" }),
      suppressRequest: (requestId: string) => dispatch({ type: "suppressRequest", requestId }),
      ignoreSession: (sessionId: string) => dispatch({ type: "ignoreSession", sessionId }),
      clearStream: () => dispatch({ type: "clearStream" }),
      clearAttachmentError: () => dispatch({ type: "clearAttachmentError" }),
      clearQueueRefusal: () => dispatch({ type: "clearQueueRefusal" }),
      local: {
        placeChip: (chip: QueuedChip) => dispatch({ type: "chipPlaced", chip }),
        editChip: (patch: Partial<Pick<QueuedChip, "text" | "when">>) => dispatch({ type: "chipEdited", patch }),
        dropChip: (giveBack: boolean) => dispatch({ type: "chipDropped", giveBack }),
        showStop: (mode: StopMode) => dispatch({ type: "stopShown", mode }),
        giveBack: (text: string, files: readonly File[], replyTo: ReplyTarget | null) =>
          dispatch({ type: "giveBack", text, files, replyTo }),
      },
    }),
    [dispatch, loadOlder, send],
  );

  return { ...state, ...actions, canWrite: state.connected };
}

function notify(callbacks: ConversationCallbacks | undefined, name: ConversationCallback, text: string): void {
  if (!callbacks) return;
  if (name === "onDelta") callbacks.onDelta?.(text);
  else callbacks[name]?.();
}
