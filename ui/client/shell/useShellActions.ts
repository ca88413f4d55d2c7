import { useCallback, useRef } from "react";
import type { ApiClient } from "../api/apiClient";
import { ApiError } from "../api/errors";
import type { Session, Thread } from "../api/types";
import type { TranslateFunction } from "../i18n/types";
import { isPlainObject } from "../kit/isPlainObject";
import type { NewConversationChoice } from "./NewConversationMenu";
import { setPendingSettingsTarget, setPendingSystem } from "../connect/handOver";
import { routeNotice } from "./noticeRouter";
import { teamNoticeTarget } from "./teamNoticeTarget";
import { dmTarget, lookedUpTarget, reconnectCandidate, reconnectTab, sessionOpening, sessionTitle, type Connection } from "./shellNavigation";
import type { ShellHost } from "./shellHost";
import { inboxRowKind } from "./shellRows";
import type { ShellTarget } from "./shellTargets";
import { TEAMS_CHANGED, type InboxRow, type ShellLists } from "./useShellLists";

/** What the settings dialog is asked to open on. */
export interface SettingsRequest {
  targetTab?: string | null;
  pendingSystem?: string | null;
}

export interface ShellActionsInput {
  api: ApiClient;
  host: ShellHost | undefined;
  lists: ShellLists;
  target: ShellTarget | null;
  reload: () => Promise<void>;
  reloadThreads: () => Promise<void>;
  openTarget: (target: ShellTarget) => void;
  back: () => void;
  openSettings: (request: SettingsRequest) => void;
  answerInvitation: (invitationId: string) => void;
  /** Keeps a conversation started with "+" apart from its agent's unified one. */
  keepApart?: (sessionId: string) => void;
  /** Opens a team agent's own settings on a tab (its calendar notices ask for it). */
  openTeamAgent?: (teamId: string, agentId: string, tab: "calendar") => void;
  t: TranslateFunction;
  /** The browser's own dialogs, replaceable in tests. */
  ask?: { prompt: (text: string, value?: string) => string | null; confirm: (text: string) => boolean; alert: (text: string) => void };
}

const text = (value: unknown) => (typeof value === "string" ? value : "");
const listOf = (answer: unknown, member: string): Record<string, unknown>[] => {
  const value = isPlainObject(answer) ? answer[member] : answer;
  return Array.isArray(value) ? value.filter(isPlainObject) : [];
};
// Only the server's own words are shown; a lost connection gets the general text.
const errorDetail = (error: unknown) => (error instanceof ApiError ? error.detail || error.message : "");

/**
 * What the shell does on a click: open a session by id, an inbox row or a notice, start a
 * conversation or a thread, rename or delete the open conversation, answer an invitation.
 * A failed action leaves everything as it was.
 */
export function useShellActions(input: ShellActionsInput) {
  const { api, host, lists, target, reload, reloadThreads, openTarget, back, openSettings, answerInvitation, t } = input;
  const ask = input.ask ?? window;
  const brand = t("common.brand");
  const unified = lists.unified === true;

  const markRead = useCallback((id: string) => void api.markThreadRead(id).then(reload, () => undefined), [api, reload]);

  // An answer that would open something is dropped once the person chose anything else
  // meanwhile: another target (also one opened elsewhere, or closed), or another request
  // of this kind. Each such request takes a number; only the newest one may open.
  const navigation = useRef(0);
  const shownTarget = useRef(target);
  if (shownTarget.current !== target) {
    shownTarget.current = target;
    navigation.current += 1;
  }
  const beginNavigation = useCallback(() => {
    navigation.current += 1;
    const mine = navigation.current;
    return () => navigation.current === mine;
  }, []);

  const openSessionById = useCallback(
    async (sessionId: string, focusMessageId?: number | null) => {
      const work = lists.workSessions.find((session) => session.id === sessionId);
      if (work) {
        openTarget({ kind: "work", sessionId, title: sessionTitle(work, t) });
        return;
      }
      const opening = sessionOpening(sessionId, lists.sessions, { unified, agents: lists.agents, brand, t, focusMessageId, startedApart: lists.startedApart });
      if (opening.kind === "open") {
        openTarget(opening.target);
      } else {
        const stillWanted = beginNavigation();
        let session: Session;
        try {
          session = await api.getSession(sessionId);
        } catch {
          return;
        }
        if (!stillWanted()) return;
        openTarget(lookedUpTarget({ ...session, id: session.id ?? sessionId }, t));
      }
      markRead(sessionId);
    },
    [api, lists.sessions, lists.workSessions, lists.agents, lists.startedApart, unified, brand, t, openTarget, markRead, beginNavigation],
  );

  const dismiss = useCallback(
    async (row: InboxRow) => {
      const id = text(row.notice_id);
      if (!id) return;
      try {
        await api.dismissNotice(id);
      } catch {
        // It stays in the inbox and can be dismissed again.
      }
      void reload();
    },
    [api, reload],
  );

  // A reconnect notice looks its connection up; one look-up at a time, later clicks wait for none.
  const lookingUp = useRef(false);
  const reconnect = useCallback(
    async (row: InboxRow, match: { provider: string; address: string } | { connectionId: string }) => {
      if (lookingUp.current) return;
      lookingUp.current = true;
      try {
        const found = reconnectCandidate(listOf(await api.listConnections(), "connections") as unknown as Connection[], match);
        if (!found) {
          await dismiss(row);
          return;
        }
        let outlookMail = false;
        if (found.toolkit === "outlook") {
          try {
            const address = (found.address ?? "").toLowerCase();
            outlookMail = listOf(await api.listMailAccounts(), "accounts").some(
              (account) => account.provider === "outlook" && text(account.address ?? account.email).toLowerCase() === address,
            );
          } catch {
            outlookMail = false;
          }
        }
        const tab = reconnectTab(found, outlookMail);
        // The tab takes the connection from here and opens its reconnect by itself.
        setPendingSettingsTarget({ tab, connectionId: found.id, provider: found.provider ?? "" });
        openSettings({ targetTab: tab });
      } catch {
        openSettings({});
      } finally {
        lookingUp.current = false;
      }
    },
    [api, dismiss, openSettings],
  );

  const openNotice = useCallback(
    async (row: InboxRow) => {
      const action = routeNotice(row);
      switch (action.kind) {
        case "team_notice": {
          const found = await teamNoticeTarget(api, { teamId: action.teamId, sessionId: action.sessionId, channelId: text(row.channel_id) || null });
          openTarget(
            found.kind === "team_thread"
              ? { ...found, title: found.title || text(row.thread_title) || t("shell.fallback.thread") }
              : {
                  kind: "team_session",
                  teamId: action.teamId,
                  agentId: text(row.agent_id),
                  sessionId: action.sessionId,
                  counterpartName: text(row.counterpart_name),
                  title: text(row.thread_title) || t("shell.fallback.conversation"),
                },
          );
          // Only once it is open: a failed opening keeps the notice.
          await dismiss(row);
          return;
        }
        case "scheduled_send":
          openTarget({ kind: "approval", actionId: action.actionId, title: action.title ?? t("shell.fallback.scheduledMessage") });
          return;
        case "team_calendar_request":
          openTarget({ kind: "team_calendar_request", requestId: action.requestId, title: text(row.thread_title) || t("shell.fallback.teamAgent") });
          return;
        case "team_calendar_signer":
          // What the person shares with a team agent is kept under their own Calendar tab.
          openSettings({ targetTab: "calendar" });
          if (action.dismiss) await dismiss(row);
          return;
        case "team_calendar":
          // A team agent's calendar is set up in that agent's settings, not the person's own.
          if (input.openTeamAgent) input.openTeamAgent(action.teamId, action.agentId, "calendar");
          else openSettings({ targetTab: "calendar" });
          if (action.dismiss) await dismiss(row);
          return;
        case "connection_reconnect":
          await reconnect(row, "connectionId" in action.match ? action.match : { provider: action.match.provider, address: action.match.address });
          return;
        case "dismiss":
          await dismiss(row);
          if (action.thenOpen && "settingsToolServer" in action.thenOpen) {
            setPendingSystem(action.thenOpen.settingsToolServer);
            openSettings({ pendingSystem: action.thenOpen.settingsToolServer });
          }
          else if (action.thenOpen) await openSessionById(action.thenOpen.sessionId);
      }
    },
    [api, dismiss, reconnect, openTarget, openSettings, openSessionById, t],
  );

  const openInboxRow = useCallback(
    (row: InboxRow) => {
      const kind = inboxRowKind(row);
      if (kind === "approval") {
        openTarget({ kind: "approval", actionId: row.action_id!, title: text(row.description) || t("shell.inbox.approvalNeeded") });
      } else if (kind === "notice") {
        void openNotice(row);
      } else if (kind === "conversation" && typeof row.session_id === "string") {
        const channelId = text(row.channel_id);
        if (channelId) {
          openTarget({ kind: "channel", channelId, threadId: row.session_id, title: text(row.title) || t("shell.fallback.thread") });
          markRead(row.session_id);
        } else {
          void openSessionById(row.session_id, typeof row.first_unread_message_id === "number" ? row.first_unread_message_id : null);
        }
      }
    },
    [openTarget, openNotice, openSessionById, markRead, t],
  );

  const newConversation = useCallback(
    async ({ kind, agentId }: NewConversationChoice) => {
      if (kind === "folder") {
        host?.onNewFolder?.(agentId);
        return;
      }
      const stillWanted = beginNavigation();
      let session: Session;
      try {
        session = await api.createSession({ agent_id: agentId, ...(kind === "normal" ? {} : { memory_policy: kind }) });
      } catch {
        return;
      }
      // A plain conversation started on its own stays one: it gets its row in Direct
      // instead of folding into the agent's unified conversation.
      if (kind === "normal" && session.id) input.keepApart?.(session.id);
      await reload();
      if (!stillWanted()) return;
      openTarget(dmTarget({ ...session, agent_id: session.agent_id ?? agentId }, t));
    },
    [api, host, reload, openTarget, t, beginNavigation, input.keepApart],
  );

  const newThread = useCallback(
    async (channelId: string) => {
      const answer = ask.prompt(t("shell.prompt.threadTitle"));
      if (answer === null) return;
      const stillWanted = beginNavigation();
      let thread: Thread;
      try {
        thread = await api.createThread(channelId, answer.trim() || t("shell.newThread"));
      } catch {
        return;
      }
      await reloadThreads();
      if (!stillWanted()) return;
      openTarget({ kind: "channel", channelId, threadId: thread.id, title: text(thread.title) || t("shell.newThread") });
    },
    [api, ask, reloadThreads, openTarget, t, beginNavigation],
  );

  // A team thread that cannot start says why: its channel may be written only from a WhatsApp group.
  const newTeamThread = useCallback(
    async (teamId: string, channelId: string) => {
      const answer = ask.prompt(t("shell.prompt.threadTitle"));
      if (answer === null) return;
      let thread: Record<string, unknown>;
      try {
        const created = await api.teamChannels.createThread(teamId, channelId, answer.trim() || t("shell.newThread"));
        thread = isPlainObject(created) && isPlainObject(created.thread) ? created.thread : isPlainObject(created) ? created : {};
      } catch (error) {
        const reason = errorDetail(error) || (error instanceof Error ? error.message : String(error));
        ask.alert(error instanceof ApiError && error.code === "channels.connected" ? t("shell.alert.channelConnected") : t("shell.alert.threadFailed", { reason }));
        return;
      }
      await reloadThreads();
      const threadId = text(thread.id);
      if (threadId) openTarget({ kind: "team_thread", teamId, channelId, threadId, title: text(thread.title) || t("shell.newThread") });
    },
    [api, ask, reloadThreads, openTarget, t],
  );

  const rename = useCallback(async () => {
    if (target?.kind !== "dm" && target?.kind !== "channel") return;
    const answer = ask.prompt(t("shell.prompt.rename"), target.title);
    const title = answer?.trim() ?? "";
    if (title === "" || title === target.title) return;
    const id = target.kind === "dm" ? target.sessionId : target.threadId;
    try {
      await api.updateSession(id, { title });
    } catch {
      return;
    }
    openTarget({ ...target, title });
    void (target.kind === "dm" ? reload() : reloadThreads());
  }, [api, ask, target, openTarget, reload, reloadThreads, t]);

  const remove = useCallback(async () => {
    if (target?.kind !== "dm") return;
    if (!ask.confirm(t("shell.confirm.delete"))) return;
    try {
      await api.deleteSession(target.sessionId);
    } catch {
      return;
    }
    back();
    void reload();
  }, [api, ask, target, back, reload, t]);

  const answerInvitationRow = useCallback(
    async (row: InboxRow, answer: "join" | "decline"): Promise<string | null> => {
      const id = text(row.invitation_id);
      try {
        if (answer === "join") await api.joinInvitation(id);
        else await api.declineInvitation(id);
      } catch (error) {
        return errorDetail(error) || t("teams.inbox.invitation.failed");
      }
      answerInvitation(id);
      if (answer === "join") window.dispatchEvent(new Event(TEAMS_CHANGED));
      return null;
    },
    [api, answerInvitation, t],
  );

  return { openSessionById, openInboxRow, newConversation, newThread, newTeamThread, rename, remove, answerInvitationRow };
}
