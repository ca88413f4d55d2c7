import { useState, type ReactNode } from "react";
import type { Agent, Session, Thread } from "../api/types";
import { useTranslate } from "../i18n/useTranslate";
import { relativeTime, truncate } from "../kit/format";
import { NewConversationMenu, type NewConversationChoice } from "./NewConversationMenu";
import { InvitationRow } from "./InvitationRow";
import type { HostApprovalItem } from "./shellHost";
import { memoryMarkText, sessionTitle } from "./shellNavigation";
import { agentSummary, directEntries, inboxRowKind, orderInbox } from "./shellRows";
import type { ShellSection } from "./shellSections";
import type { InboxRow, ShellLists } from "./useShellLists";
import { Button, IconBell, ItemButton } from "../kit";
import { useLanguage } from "../i18n/useLanguage";
import { rowSnippet } from "./rowSnippet";

export interface ShellListPaneProps {
  section: ShellSection;
  lists: ShellLists;
  threads: readonly Thread[];
  selected: string | null;
  hostApprovals?: { items: readonly HostApprovalItem[]; answer: (id: string, choice: string) => unknown };
  /** The host's new folder conversation, offered in the new-conversation menu when present. */
  newFolder?: (agentId?: string) => void;
  onInboxRow: (row: InboxRow) => void;
  onHostApproval: (item: HostApprovalItem) => void;
  onSession: (session: Session) => void;
  onUnified: (agentId: string) => void;
  onAgent: (agentId: string) => void;
  onChannel: (channelId: string) => void;
  onThread: (channelId: string, thread: Thread) => void;
  onTeamChannel: (teamId: string, channelId: string) => void;
  onWork: (session: Session) => void;
  onAgentDm: (row: Record<string, unknown>) => void;
  onNewConversation: (choice: NewConversationChoice) => void;
  onNewThread: (channelId: string) => void;
  /** Opens the channel editor on a new channel, or on the given one. */
  onEditChannel?: (channelId: string | "new") => void;
  /** Opens the "New agent" dialog. */
  onNewAgent?: () => void;
  /** Opens an agent's settings. */
  onEditAgent?: (agentId: string) => void;
  onInvitation: (row: InboxRow, answer: "join" | "decline") => Promise<string | null>;
  onRefreshInbox: () => void;
  /** Rename and delete for the open conversation, when it is one that allows them. */
  openActions?: { onRename: () => void; onDelete: (() => void) | null } | null;
  /** Shown above the work sessions (on narrow screens, the live activity). */
  workAbove?: ReactNode;
  /** A team agent's own list: its unified conversation, its agent-wide memory and its conversations. */
  teamAgentList?: ReactNode;
  /** Opens the team channel dialog: a new internal channel, or the one given. */
  onTeamChannelDialog?: (teamId: string, channelId?: string) => void;
}

const text = (value: unknown) => (typeof value === "string" ? value : "");

interface RowLook {
  id: string;
  avatar: string;
  title: string;
  snippet?: string;
  time?: string;
  tag?: string;
  unread?: number;
  mentions?: boolean;
  urgent?: boolean;
  mark?: string | null;
}

function ListRow({ look, selected, onClick, data }: { look: RowLook; selected: boolean; onClick: () => void; data?: Record<string, string> }) {
  const t = useTranslate();
  const now = Date.now();
  return (
    <ItemButton
      className={`shell-row${selected ? " is-selected" : ""}${look.urgent ? " is-urgent" : ""}`}
      data-row={look.id}
      {...data}
      onClick={onClick}
    >
      <span className="shell-row__avatar" aria-hidden="true">
        {look.avatar}
      </span>
      <span className="shell-row__body">
        <span className="shell-row__title">
          {look.mentions ? (
            <IconBell className="kit-icon shell-row__bell" aria-hidden="true" />
          ) : null}
          {look.title}
        </span>
        <span className="shell-row__snippet">
          {look.mark ? <span className="shell-row__mark">{look.mark}</span> : null}
          {look.snippet ?? ""}
        </span>
      </span>
      <span className="shell-row__meta">
        {look.time ? <span className="shell-row__time">{relativeTime(look.time, now, t)}</span> : null}
        {look.tag ? <span className="shell-row__tag">{look.tag}</span> : null}
        {look.unread && look.unread > 0 ? (
          <span className="kit-badge shell-row__unread">
            {look.unread}
          </span>
        ) : null}
      </span>
    </ItemButton>
  );
}

const firstLetter = (name: string) => [...name][0]?.toUpperCase() ?? "?";

/** The list pane: the section's header and actions, then its rows or its empty note. */
export function ShellListPane(props: ShellListPaneProps) {
  const { section, lists, selected } = props;
  const t = useTranslate();
  const { language } = useLanguage();
  const snippetOf = (row: Readonly<Record<string, unknown>>) => rowSnippet(row, t, language);
  const brand = t("common.brand");
  const agentOf = (id: unknown): Agent | undefined => lists.agents.find((agent) => agent.id === id);
  const nameOf = (id: unknown) => agentOf(id)?.name ?? brand;
  const avatarOf = (id: unknown) => {
    const agent = agentOf(id);
    return (typeof agent?.avatar === "string" && agent.avatar) || firstLetter(agent?.name ?? brand);
  };
  const empty = (...lines: string[]) => (
    <div className="shell-list__empty">
      {lines.map((line) => (
        <p key={line}>{line}</p>
      ))}
    </div>
  );
  const sessionRow = (session: Session, onClick: () => void) => (
    <ListRow
      key={session.id}
      look={{
        id: session.id,
        avatar: avatarOf(session.agent_id),
        title: sessionTitle(session, t),
        snippet: snippetOf(session) || nameOf(session.agent_id),
        time: text(session.last_active),
        mark: memoryMarkText(session, t),
      }}
      selected={session.id === selected}
      onClick={onClick}
    />
  );

  let title = "";
  let actions: ReactNode = null;
  let rows: ReactNode;
  const newConversation = (agents: readonly Agent[]) => (
    <NewConversationMenu agents={agents} folder={props.newFolder !== undefined} onChoose={props.onNewConversation} />
  );

  switch (section.kind) {
    case "inbox": {
      title = t("shell.nav.inbox");
      const hostItems = props.hostApprovals?.items ?? [];
      const inbox = orderInbox(lists.inbox);
      rows = (
        <>
          {lists.inboxStale ? (
            <div className="shell-list__stale" role="status">
              <p>{t("teams.inbox.invitation.saved")}</p>
              <Button onClick={props.onRefreshInbox}>
                {t("teams.inbox.invitation.refresh")}
              </Button>
            </div>
          ) : null}
          {hostItems.map((item) => (
            <HostApprovalRow key={`host:${item.id}`} item={item} answer={props.hostApprovals!.answer} onOpen={() => props.onHostApproval(item)} />
          ))}
          {inbox.map((row, index) => {
            const kind = inboxRowKind(row);
            if (kind === "invitation") {
              return <InvitationRow key={`invitation:${text(row.invitation_id)}`} row={row} onAnswer={(answer) => props.onInvitation(row, answer)} />;
            }
            const id = text(row.action_id) || text(row.notice_id) || text(row.session_id) || String(index);
            const look: RowLook =
              kind === "approval"
                ? {
                    id,
                    avatar: avatarOf(row.agent_id),
                    title: text(row.summary) || text(row.description) || t("shell.inbox.approvalNeeded"),
                    snippet: truncate([text(row.system), text(row.tool_name)].filter(Boolean).join(" · ") || text(row.current_title), 120),
                    time: text(row.last_active),
                    tag: t("shell.inbox.approvalTag"),
                    mentions: true,
                  }
                : kind === "notice"
                  ? {
                      id,
                      avatar: row.notice_kind === "team_notice" && row.agent_id ? avatarOf(row.agent_id) : "⚙",
                      title: text(row.thread_title) || text(row.title) || t("shell.fallback.system"),
                      snippet: snippetOf(row),
                      time: text(row.last_active),
                      tag: t("shell.inbox.noticeTag"),
                      unread: typeof row.unread_count === "number" ? row.unread_count : 0,
                      urgent: row.urgent === true,
                    }
                  : {
                      id,
                      avatar: avatarOf(row.last_author_agent_id ?? row.agent_id),
                      title: text(row.title) || t("shell.session.untitled"),
                      snippet: snippetOf(row),
                      time: text(row.last_active),
                      tag: row.channel_id ? t("shell.channelTitle", { name: text(row.channel_name) || t("shell.fallback.channelLower") }) : t("shell.inbox.dmTag"),
                      unread: typeof row.unread_count === "number" ? row.unread_count : 0,
                      mentions: row.mentions_me === true || row.mentioned === true,
                    };
            return <ListRow key={`${kind}:${id}`} look={look} selected={id === selected} data={{ "data-kind": kind }} onClick={() => props.onInboxRow(row)} />;
          })}
          {hostItems.length === 0 && inbox.length === 0 ? empty(t("shell.inbox.zero"), t("shell.inbox.nothingUnread")) : null}
        </>
      );
      break;
    }
    case "direct": {
      title = t("shell.nav.direct");
      actions = newConversation(lists.agents);
      const entries = directEntries(lists.agents, lists.sessions, lists.unified === true, lists.startedApart);
      rows = (
        <>
          {entries.map((entry) =>
            entry.kind === "unified" ? (
              <ListRow
                key={`unified:${entry.agent.id}`}
                look={{ id: `unified:${entry.agent.id}`, avatar: avatarOf(entry.agent.id), title: entry.agent.name, snippet: t("shell.allMessages"), time: entry.lastActive }}
                selected={selected === `unified:${entry.agent.id}`}
                onClick={() => props.onUnified(entry.agent.id)}
              />
            ) : (
              sessionRow(entry.session, () => props.onSession(entry.session))
            ),
          )}
          {entries.length === 0 ? empty(t("shell.empty.dms")) : null}
          {lists.agentDmsOffered && lists.agentDms.length > 0 ? (
            <>
              <h3 className="shell-list__subhead">{t("shell.betweenAgents")}</h3>
              {lists.agentDms.map((row, index) => {
                const id = text(row.session_id) || text(row.id) || String(index);
                return (
                  <ListRow
                    key={`agent-dm:${id}`}
                    look={{
                      id,
                      avatar: avatarOf(row.agent_a),
                      title: text(row.title) || `${nameOf(row.agent_a)} · ${nameOf(row.agent_b)}`,
                      snippet: snippetOf(row),
                      time: text(row.last_active),
                    }}
                    selected={id === selected}
                    onClick={() => props.onAgentDm(row)}
                  />
                );
              })}
            </>
          ) : null}
        </>
      );
      break;
    }
    case "agents": {
      title = t("shell.nav.agents");
      actions = props.onNewAgent ? (
        <Button className="shell-list__new-agent" onClick={props.onNewAgent}>
          {t("shell.newAgent")}
        </Button>
      ) : null;
      rows = lists.agents.map((agent) => (
        <ListRow
          key={agent.id}
          look={{ id: `agent:${agent.id}`, avatar: avatarOf(agent.id), title: agent.name, snippet: agentSummary(agent), tag: agent.is_default ? t("shell.default") : undefined }}
          selected={false}
          onClick={() => props.onAgent(agent.id)}
        />
      ));
      break;
    }
    case "agent": {
      const agent = agentOf(section.agentId);
      const name = agent?.name ?? brand;
      title = name;
      actions = (
        <>
          {props.onEditAgent && agent ? (
            <Button className="shell-list__edit-agent" onClick={() => props.onEditAgent?.(agent.id)}>
              {t("shell.editAgent")}
            </Button>
          ) : null}
          {newConversation(agent ? [agent] : [])}
        </>
      );
      const sessions = lists.sessions.filter((session) => session.agent_id === section.agentId);
      rows = (
        <>
          {lists.unified ? (
            <ListRow
              look={{ id: `unified:${section.agentId}`, avatar: avatarOf(section.agentId), title: t("shell.allMessagesRow") }}
              selected={selected === `unified:${section.agentId}`}
              onClick={() => props.onUnified(section.agentId)}
            />
          ) : null}
          {sessions.map((session) => sessionRow(session, () => props.onSession(session)))}
          {sessions.length === 0 ? empty(t("shell.empty.conversationsWith", { name }), t("shell.empty.tapToStart")) : null}
        </>
      );
      break;
    }
    case "work": {
      title = t("shell.nav.work");
      rows = (
        <>
          {props.workAbove}
          {lists.workSessions.map((session) => sessionRow(session, () => props.onWork(session)))}
          {lists.workSessions.length === 0 ? empty(t("shell.empty.work"), t("shell.empty.workHint")) : null}
        </>
      );
      break;
    }
    case "channels": {
      title = t("shell.nav.channels");
      actions = props.onEditChannel ? (
        <Button className="shell-list__new-channel" onClick={() => props.onEditChannel?.("new")}>
          {t("shell.newChannel")}
        </Button>
      ) : null;
      rows = lists.channels.length === 0 ? empty(t("shell.empty.channels")) : lists.channels.map((channel) => (
        <ListRow
          key={channel.id}
          look={{ id: `channel:${channel.id}`, avatar: "#", title: t("shell.channelTitle", { name: channel.name }), snippet: text(channel.description) }}
          selected={false}
          onClick={() => props.onChannel(channel.id)}
        />
      ));
      break;
    }
    case "team_agent": {
      const team = lists.teams.find((candidate) => candidate.id === section.teamId);
      title = team?.agents.find((agent) => agent.id === section.agentId)?.name ?? t("shell.fallback.teamAgent");
      rows = props.teamAgentList;
      break;
    }
    case "team_channels": {
      const team = lists.teams.find((candidate) => candidate.id === section.teamId);
      title = t("shell.teamChannels");
      actions = props.onTeamChannelDialog ? (
        <Button className="shell-list__new-team-channel" onClick={() => props.onTeamChannelDialog?.(section.teamId)}>
          {t("shell.newInternalChannel")}
        </Button>
      ) : null;
      const channels = (Array.isArray(team?.channels) ? team.channels : []).filter(
        (channel): channel is { id: string; name?: string } => channel !== null && typeof channel === "object" && typeof (channel as { id?: unknown }).id === "string",
      );
      rows = channels.length === 0 ? empty(t("shell.empty.channels")) : channels.map((channel) => (
        <ListRow
          key={channel.id}
          look={{ id: `team-channel:${channel.id}`, avatar: "#", title: t("shell.channelTitle", { name: channel.name ?? t("shell.fallback.channelLower") }) }}
          selected={false}
          onClick={() => props.onTeamChannel(section.teamId, channel.id)}
        />
      ));
      break;
    }
    case "channel":
    case "team_channel": {
      const team = section.kind === "team_channel" ? lists.teams.find((candidate) => candidate.id === section.teamId) : undefined;
      const channel =
        section.kind === "channel"
          ? lists.channels.find((candidate) => candidate.id === section.channelId)
          : (Array.isArray(team?.channels) ? (team.channels as { id?: unknown; name?: string }[]) : []).find((candidate) => candidate?.id === section.channelId);
      title = channel?.name ? t("shell.channelTitle", { name: channel.name }) : t("shell.channelFallback");
      actions = (
        <>
          {section.kind === "channel" && props.onEditChannel ? (
            <Button className="shell-list__edit-channel" onClick={() => props.onEditChannel?.(section.channelId)}>
              {t("shell.editChannel")}
            </Button>
          ) : null}
          {section.kind === "team_channel" && props.onTeamChannelDialog ? (
            <Button className="shell-list__edit-team-channel" onClick={() => props.onTeamChannelDialog?.(section.teamId, section.channelId)}>
              {t("shell.editChannel")}
            </Button>
          ) : null}
          <Button className="shell-list__new-thread" onClick={() => props.onNewThread(section.channelId)}>
            {t("shell.newThread")}
          </Button>
        </>
      );
      rows = props.threads.length === 0 ? empty(t("shell.empty.threads")) : props.threads.map((thread) => (
        <ListRow
          key={thread.id}
          look={{ id: thread.id, avatar: "#", title: text(thread.title) || t("shell.fallback.thread"), snippet: snippetOf(thread), time: text(thread.last_active), unread: typeof thread.unread_count === "number" ? thread.unread_count : 0 }}
          selected={thread.id === selected}
          onClick={() => props.onThread(section.channelId, thread)}
        />
      ));
      break;
    }
    default: {
      // Team sections and studio screens draw in the main pane; a studio screen has its own
      // list there, so its list pane carries only the title.
      title = section.kind === "studio" ? t(`shell.nav.${section.key}`) : t("shell.fallback.team");
      rows = section.kind === "studio" ? null : empty(t("shell.empty.studio"));
    }
  }

  return (
    <section className="shell-list" data-section={section.kind}>
      <header className="shell-list__header">
        <h2 className="shell-list__title">{title}</h2>
        <div className="shell-list__actions">
          {props.openActions ? (
            <>
              <Button className="shell-list__rename" onClick={props.openActions.onRename}>
                {t("shell.prompt.rename")}
              </Button>
              {props.openActions.onDelete ? (
                <Button className="shell-list__delete" onClick={props.openActions.onDelete}>
                  {t("common.delete")}
                </Button>
              ) : null}
            </>
          ) : null}
          {actions}
        </div>
      </header>
      {rows}
    </section>
  );
}

/** One of the host's own questions in the inbox: opening leads to its conversation, the buttons answer it. */
function HostApprovalRow({ item, answer, onOpen }: { item: HostApprovalItem; answer: (id: string, choice: string) => unknown; onOpen: () => void }) {
  const t = useTranslate();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const choose = async (choice: "deny" | "always" | "allow") => {
    setBusy(true);
    setError(null);
    try {
      const result = (await answer(item.id, choice)) as { ok?: boolean; error?: string } | undefined;
      if (result && result.ok === false && result.error) setError(result.error);
    } catch {
      setError(t("approvals.host.failed"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="shell-row shell-row--host" data-host-approval={item.id}>
      <ItemButton className="shell-row__open" onClick={onOpen}>
        <span className="shell-row__avatar" aria-hidden="true">
          {firstLetter(item.agentName)}
        </span>
        <span className="shell-row__body">
          <span className="shell-row__title">{item.summary}</span>
          <span className="shell-row__snippet">{item.detail ?? item.agentName}</span>
        </span>
        <span className="shell-row__tag">{item.tag}</span>
      </ItemButton>
      <div className="shell-row__answers">
        <Button disabled={busy} onClick={() => void choose("deny")}>
          {t("approvals.host.deny")}
        </Button>
        {item.canAlways ? (
          <Button disabled={busy} onClick={() => void choose("always")}>
            {t("approvals.host.always")}
          </Button>
        ) : null}
        <Button disabled={busy} onClick={() => void choose("allow")}>
          {t("approvals.host.allow")}
        </Button>
      </div>
      {error ? <p role="alert">{error}</p> : null}
    </div>
  );
}
