import { useCallback, useEffect, useRef, useSyncExternalStore } from "react";
import { SessionChangedError } from "../api/errors";
import { useOnReconnect } from "../realtime/useOnReconnect";
import type { ApprovalStore } from "./ApprovalStore";
import { useApprovalStore } from "./approvalStoreContext";
import { advanceApproval, type TrackerEffect, type TrackerEvent, type TrackerFailure } from "./approvalTracker";
import { trackerView, type TrackerView } from "./trackerView";
import type { ApprovalChoice, ApprovalEntry, ApprovalInboxItem, ApprovalsService } from "./types";
import { APPROVAL_TIMEOUT_MS, TimedOut, withinTime } from "./timeLimit";
import { useOnline } from "./useOnline";

let lastToken = 0;
const nextToken = () => (lastToken += 1);

function failureOf(error: unknown, useMessage: boolean): TrackerFailure {
  if (error instanceof SessionChangedError) return { kind: "sessionChanged" };
  if (error instanceof TimedOut) return { kind: "timeout" };
  if (typeof error === "object" && error !== null && typeof (error as { status?: unknown }).status === "number") {
    const { status, detail, message } = error as { status: number; detail?: unknown; message?: unknown };
    const text = typeof detail === "string" ? detail : useMessage && typeof message === "string" ? message : undefined;
    return { kind: "http", status, detail: text };
  }
  return { kind: "network" };
}

export interface ApprovalTrackerOptions {
  id: string;
  service: ApprovalsService | undefined;
  /** Reloads whoever lists approvals when the store has no observer. */
  onChange?: () => void;
  item?: ApprovalInboxItem;
  scope?: string;
  paneMode?: boolean;
  /** The shell's realtime socket is connected (and not refused); a reconnection reads unsettled approvals again. */
  realtimeConnected?: boolean;
}

export interface ApprovalTracker extends TrackerView {
  entry: ApprovalEntry | undefined;
  settle(id: string, choice: ApprovalChoice): void;
  retry(): void;
  check(): void;
  dismiss(): void;
  /** The status line, which takes focus once what the user did has an answer. */
  status: TrackerView["status"];
  statusRef: React.RefObject<HTMLElement | null>;
}

export function useApprovalTracker(options: ApprovalTrackerOptions): ApprovalTracker {
  const store = useApprovalStore();
  const { id, service } = options;
  const online = useOnline();
  const entry = useSyncExternalStore(store.subscribe, () => store.get(id));
  const latest = useRef(options);
  latest.current = options;
  const shownId = useRef<string | null>(null);
  const acted = useRef(false);
  const statusRef = useRef<HTMLElement | null>(null);

  const dispatch = useCallback(
    (event: TrackerEvent) => dispatchTo(store, id, event, () => {
      const now = latest.current;
      return {
        onScreen: shownId.current === id,
        canRead: now.service !== undefined,
        paneMode: now.paneMode === true,
        scope: now.scope,
        item: now.item,
        service: now.service,
        onChange: now.onChange,
      };
    }),
    [store, id],
  );

  useEffect(() => {
    shownId.current = id;
    dispatch({ type: "shown" });
    return () => {
      shownId.current = null;
    };
  }, [id, dispatch]);

  const wasOnline = useRef(online);
  useEffect(() => {
    if (wasOnline.current === online) return;
    wasOnline.current = online;
    dispatch({ type: online ? "online" : "offline" });
  }, [online, dispatch]);

  useOnReconnect(options.realtimeConnected === true, () => dispatch({ type: "reconnected" }));

  const view = trackerView(entry, { offline: !online, paneMode: options.paneMode === true, canRead: service !== undefined, item: options.item });

  useEffect(() => {
    if (!acted.current || view.phase === "checking" || view.phase === "sending") return;
    acted.current = false;
    statusRef.current?.focus();
  }, [view.phase]);

  return {
    ...view,
    entry,
    statusRef,
    settle: (target, choice) => {
      if (target !== id) return;
      acted.current = true;
      dispatch({ type: "settle", choice });
    },
    retry: () => {
      acted.current = true;
      dispatch({ type: "retry" });
    },
    check: () => {
      acted.current = true;
      dispatch({ type: "check", by: "user" });
    },
    dismiss: () => dispatch({ type: "dismiss" }),
  };
}

interface LiveContext {
  onScreen: boolean;
  canRead: boolean;
  paneMode: boolean;
  scope?: string;
  item?: ApprovalInboxItem;
  service: ApprovalsService | undefined;
  onChange?: () => void;
}

/**
 * Applies one event to the stored entry and runs what it asks for. A read's
 * answer is dropped once its approval has left the screen; a decision's answer
 * and its time-out are not, since the decision was made: they still settle the
 * entry, which would otherwise stay "sending" for the page's life.
 */
function dispatchTo(store: ApprovalStore, id: string, event: TrackerEvent, live: () => LiveContext): void {
  const now = live();
  const step = advanceApproval(store.get(id), event, { id, ...now, online: navigator.onLine, token: nextToken() });
  if (step.entry !== store.get(id) && step.entry !== undefined) store.put(id, step.entry);
  for (const effect of step.effects) run(effect);

  function run(effect: TrackerEffect): void {
    const again = (next: TrackerEvent) => dispatchTo(store, id, next, live);
    switch (effect.type) {
      case "reload":
        store.changed(now.onChange);
        return;
      case "refilter":
        store.filterInbox();
        return;
      case "read": {
        const service = now.service;
        if (service === undefined) return;
        const onUnauthorized = () => {
          if (live().onScreen) again({ type: "readUnauthorized", read: effect.read, from: effect.from });
        };
        withinTime(() => service.getApproval(id, onUnauthorized)).then(
          (reply) => {
            if (live().onScreen) again({ type: "readReply", read: effect.read, by: effect.by, reply });
          },
          (error: unknown) => {
            if (live().onScreen) again({ type: "readFailed", read: effect.read, failure: failureOf(error, false) });
          },
        );
        return;
      }
      case "post": {
        const service = now.service;
        if (service === undefined) return;
        const timer = setTimeout(() => again({ type: "settleTimedOut", attempt: effect.attempt }), APPROVAL_TIMEOUT_MS);
        Promise.resolve()
          .then(() => service.settleApproval(id, effect.choice))
          .then(
            (reply) => again({ type: "settleReply", decision: effect.decision, choice: effect.choice, reply }),
            (error: unknown) =>
              again({ type: "settleFailed", decision: effect.decision, choice: effect.choice, failure: failureOf(error, true) }),
          )
          .finally(() => clearTimeout(timer));
        return;
      }
    }
  }
}
