import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { ApiClient } from "../api/apiClient";
import type { Agent, Channel, Session, Thread } from "../api/types";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import type { ApprovalStore } from "../approvals/ApprovalStore";
import type { ApprovalInboxItem } from "../approvals/types";
import type { RealtimeConnection } from "../realtime/useRealtime";
import { useOnReconnect } from "../realtime/useOnReconnect";
import { inboxRowKind } from "./shellRows";
import { coalesced, loadTeams, type LoadedTeam } from "../teams/teamList";

export type InboxRow = Record<string, unknown> & {
  session_id?: string | null;
  action_id?: string;
  notice_key?: string | null;
  notice_kind?: string | null;
  unread_count?: number;
  title?: string | null;
  snippet?: string | null;
};

export type Team = LoadedTeam;

export interface ShellLists {
  agents: Agent[];
  channels: Channel[];
  inbox: InboxRow[];
  sessions: Session[];
  workSessions: Session[];
  /** Agent-to-agent conversations, when the server offers them. */
  agentDms: Record<string, unknown>[];
  teams: Team[];
  loaded: boolean;
  /** Whether unified conversations are offered; null until the server said. */
  unified: boolean | null;
  agentDmsOffered: boolean;
  /** An invitation was answered here: what the server sends may lag behind. */
  inboxStale: boolean;
  /** Conversations started on their own with "+" in this sign-in: each keeps a row of its own. */
  startedApart: ReadonlySet<string>;
}

/** The lists before anything was read. */
export const EMPTY_LISTS: ShellLists = {
  agents: [],
  channels: [],
  inbox: [],
  sessions: [],
  workSessions: [],
  agentDms: [],
  teams: [],
  loaded: false,
  unified: null,
  agentDmsOffered: false,
  inboxStale: false,
  startedApart: new Set(),
};

export const TEAMS_CHANGED = "ovra-teams-changed";

const objects = <T,>(value: unknown): T[] => (Array.isArray(value) ? value.filter((item) => item !== null && typeof item === "object") : []) as T[];
const enabled = (value: unknown) => value !== null && typeof value === "object" && (value as { enabled?: unknown }).enabled === true;

export const POLL_MS = 25_000;
export const INBOX_SETTLE_MS = 250;

/**
 * The total the badge and the inbox tab show: the sum of the counts the inbox's rows
 * show, so the two always agree. Approvals and invitations show no count of their own.
 */
export const unreadTotal = (inbox: readonly InboxRow[]) =>
  inbox.reduce((sum, row) => {
    const kind = inboxRowKind(row);
    const counted = (kind === "notice" || kind === "conversation") && typeof row.unread_count === "number" && row.unread_count > 0;
    return sum + (counted ? Math.floor(row.unread_count!) : 0);
  }, 0);

const visible = () => document.visibilityState !== "hidden";

/**
 * The lists the shell shows, read together and kept fresh: after "inbox_changed" (the
 * open conversation is marked read at once, anything else settles for a moment), every
 * 25 s while the page is visible, when it becomes visible and when the socket is back.
 * A load that a newer one overtook, or that belongs to another sign-in, is dropped; a
 * failed one leaves the lists as they were.
 */
export function useShellLists(api: ApiClient, realtime: RealtimeConnection, openSessionId: string | null, approvals: ApprovalStore) {
  const [lists, setLists] = useState<ShellLists>(EMPTY_LISTS);
  const begin = useRequestGuard();
  const previousApprovals = useRef<ApprovalInboxItem[]>([]);
  // Invitations answered in this sign-in: the server's inbox may still list them.
  const answered = useRef(new Set<string>());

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
      const others = rows.filter((row) => typeof row.action_id !== "string" && !(typeof row.invitation_id === "string" && answered.current.has(row.invitation_id)));
      setLists((current) => ({
        ...current,
        agents: [...agents],
        channels: [...channels],
        inbox: [...(approvalRows as InboxRow[]), ...others],
        sessions: [...sessions].filter((session) => !session.channel_id),
        loaded: true,
      }));
    } catch {
      // The previous lists stay; a lost sign-in is the session logic's to handle.
      return;
    }
    // What follows the main lists is read on its own: a failure there costs only its part.
    const [work, agentDms] = await Promise.all([
      api.listWorkSessions().catch(() => undefined),
      offered.current.agentDms ? api.getAgentDms().catch(() => undefined) : Promise.resolve(undefined),
    ]);
    if (!stillCurrent()) return;
    setLists((current) => ({
      ...current,
      workSessions: work === undefined ? current.workSessions : objects<Session>(work),
      agentDms: agentDms === undefined ? current.agentDms : objects<Record<string, unknown>>(isPlainObject(agentDms) ? agentDms.conversations : agentDms),
    }));
  }, [api, begin, approvals]);

  // What the server offers is asked once per sign-in; the lists wait for nothing.
  const offered = useRef({ agentDms: false });
  useEffect(() => {
    let live = true;
    void api.getUnifiedDmsAvailability().then(
      (answer) => live && setLists((current) => ({ ...current, unified: enabled(answer) })),
      () => live && setLists((current) => ({ ...current, unified: false })),
    );
    void api.getAgentDmsAvailability().then(
      (answer) => {
        if (!live || !enabled(answer)) return;
        offered.current.agentDms = true;
        setLists((current) => ({ ...current, agentDmsOffered: true }));
        void reload();
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [api, reload]);

  // The teams load at start, after a team change and whenever the window gains focus. A
  // focus while a load runs shares that load; a change starts a new one, since a load
  // begun before it may not see it (the newest load is the one that applies).
  const beginTeams = useRequestGuard();
  const reloadTeams = useCallback(async () => {
    const current = beginTeams();
    try {
      const teams = await loadTeams(api);
      if (current()) setLists((previous) => ({ ...previous, teams }));
    } catch {
      // Teams are an extra: without them the rail shows none.
    }
  }, [api, beginTeams]);
  const reloadTeamsOnFocus = useMemo(() => coalesced(reloadTeams), [reloadTeams]);
  useEffect(() => {
    void reloadTeams();
    const onChanged = () => void reloadTeams();
    const onFocus = () => void reloadTeamsOnFocus();
    window.addEventListener(TEAMS_CHANGED, onChanged);
    window.addEventListener("focus", onFocus);
    return () => {
      window.removeEventListener(TEAMS_CHANGED, onChanged);
      window.removeEventListener("focus", onFocus);
    };
  }, [reloadTeams, reloadTeamsOnFocus]);

  /** An invitation answered here leaves the inbox at once and stays out of it in this sign-in. */
  const answerInvitation = useCallback((invitationId: string) => {
    answered.current.add(invitationId);
    setLists((current) => ({ ...current, inboxStale: true, inbox: current.inbox.filter((row) => row.invitation_id !== invitationId) }));
  }, []);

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

  const keepApart = useCallback((sessionId: string) => {
    setLists((current) => (current.startedApart.has(sessionId) ? current : { ...current, startedApart: new Set([...current.startedApart, sessionId]) }));
  }, []);

  const refreshInbox = useCallback(() => {
    setLists((current) => ({ ...current, inboxStale: false }));
    void reload();
  }, [reload]);

  return { lists, reload, answerInvitation, refreshInbox, keepApart };
}

/**
 * The threads of the channel the list pane shows (a team's channel when `teamId` is
 * given), read when it is chosen, every 25 s while the page is visible and on becoming
 * visible; a failed read keeps the last list.
 */
export function useChannelThreads(api: ApiClient, channelId: string | null, teamId: string | null = null) {
  const key = channelId ? `${teamId ?? ""}/${channelId}` : null;
  const [threads, setThreads] = useState<{ key: string | null; threads: Thread[] }>({ key: null, threads: [] });
  const begin = useRequestGuard();
  const reload = useCallback(async () => {
    if (!channelId) return;
    const current = begin();
    try {
      const answer = teamId ? await api.teamChannels.threads(teamId, channelId) : await api.listThreads(channelId);
      if (current()) setThreads({ key, threads: objects<Thread>(isPlainObject(answer) ? answer.threads : answer) });
    } catch {
      // The last list stays.
    }
  }, [api, channelId, teamId, key, begin]);
  useEffect(() => {
    void reload();
    const poll = setInterval(() => visible() && void reload(), POLL_MS);
    const onVisibility = () => visible() && void reload();
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      clearInterval(poll);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [reload]);
  return { threads: threads.key === key ? threads.threads : [], reload };
}
