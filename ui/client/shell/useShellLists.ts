import { useCallback, useEffect, useRef, useState } from "react";
import type { ApiClient } from "../api/apiClient";
import type { Agent, Channel, Session } from "../api/types";
import { useRequestGuard } from "../kit/useRequestGuard";
import type { ApprovalStore } from "../approvals/ApprovalStore";
import type { ApprovalInboxItem } from "../approvals/types";
import type { RealtimeConnection } from "../realtime/useRealtime";
import { useOnReconnect } from "../realtime/useOnReconnect";

export type InboxRow = Record<string, unknown> & {
  session_id?: string | null;
  action_id?: string;
  notice_key?: string | null;
  notice_kind?: string | null;
  unread_count?: number;
  title?: string | null;
  snippet?: string | null;
};

export interface ShellLists {
  agents: Agent[];
  channels: Channel[];
  inbox: InboxRow[];
  sessions: Session[];
  loaded: boolean;
}

const EMPTY: ShellLists = { agents: [], channels: [], inbox: [], sessions: [], loaded: false };

export const POLL_MS = 25_000;
export const INBOX_SETTLE_MS = 250;

/** The total the badge and the inbox tab show. */
export const unreadTotal = (inbox: readonly InboxRow[]) =>
  inbox.reduce((sum, row) => sum + (typeof row.unread_count === "number" && row.unread_count > 0 ? row.unread_count : 0), 0);

const visible = () => document.visibilityState !== "hidden";

/**
 * The lists the shell shows, read together and kept fresh: after "inbox_changed" (the
 * open conversation is marked read at once, anything else settles for a moment), every
 * 25 s while the page is visible, when it becomes visible and when the socket is back.
 * A load that a newer one overtook, or that belongs to another sign-in, is dropped; a
 * failed one leaves the lists as they were.
 */
export function useShellLists(api: ApiClient, realtime: RealtimeConnection, openSessionId: string | null, approvals: ApprovalStore) {
  const [lists, setLists] = useState<ShellLists>(EMPTY);
  const begin = useRequestGuard();
  const previousApprovals = useRef<ApprovalInboxItem[]>([]);

  const reload = useCallback(async () => {
    const stillCurrent = begin();
    try {
      const [agents, channels, inbox, sessions] = await Promise.all([
        api.listAgents(),
        api.listChannels(),
        api.getInbox() as Promise<InboxRow[]>,
        api.listSessions(),
      ]);
      if (!stillCurrent()) return;
      // Approvals pass through this sign-in's store: one decided here leaves at once, and
      // one whose decision is still on its way stays in view.
      const rows = Array.isArray(inbox) ? inbox : [];
      const approvalRows = approvals.inbox(
        rows.filter((row): row is InboxRow & ApprovalInboxItem => typeof row.action_id === "string"),
        previousApprovals.current,
      );
      previousApprovals.current = approvalRows;
      setLists({
        agents: [...agents],
        channels: [...channels],
        inbox: [...(approvalRows as InboxRow[]), ...rows.filter((row) => typeof row.action_id !== "string")],
        sessions: [...sessions].filter((session) => !session.channel_id),
        loaded: true,
      });
    } catch {
      // The previous lists stay; a lost sign-in is the session logic's to handle.
    }
  }, [api, begin, approvals]);

  useEffect(() => {
    void reload();
  }, [reload]);

  useEffect(
    () =>
      approvals.observe({
        reload: () => void reload(),
        filterInbox: () => setLists((current) => ({ ...current, inbox: current.inbox.filter((row) => typeof row.action_id !== "string" || approvals.pending(row.action_id)) })),
      }),
    [approvals, reload],
  );

  // The open conversation is read as it changes; everything else waits for a burst to end.
  const openRef = useRef(openSessionId);
  openRef.current = openSessionId;
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const onInboxChanged = (message: { payload: Record<string, unknown> }) => {
      const sessionId = message.payload.session_id;
      const read = message.payload.read === true;
      if (!read && sessionId === openRef.current && openRef.current !== null && visible()) {
        void api.markThreadRead(openRef.current).then(reload, reload);
        return;
      }
      clearTimeout(timer);
      timer = setTimeout(() => void reload(), INBOX_SETTLE_MS);
    };
    realtime.on("inbox_changed", onInboxChanged);
    return () => {
      clearTimeout(timer);
      realtime.off("inbox_changed", onInboxChanged);
    };
  }, [api, realtime, reload]);

  useEffect(() => {
    const poll = setInterval(() => {
      if (visible()) void reload();
    }, POLL_MS);
    const onVisibility = () => {
      if (visible()) void reload();
    };
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      clearInterval(poll);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [reload]);

  useOnReconnect(realtime.connected, () => void reload());

  return { lists, reload };
}
