import { useEffect, useState } from "react";
import type { ApiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { classes } from "../kit/classes";
import { relativeTime } from "../kit/format";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import type { ShellTarget } from "../shell/shellTargets";
import { counterpartName, reachOf } from "./teamRules";
import { IconButton, IconSettings, IconWhatsApp, ItemButton } from "../kit";

function Row({ id, avatar, title, snippet, meta, tag, external, selected, onClick }: { id: string; avatar: string; title: string; snippet: string; meta?: string; tag?: string; external?: boolean; selected: boolean; onClick: () => void }) {
  return (
    <ItemButton className={classes("shell-row", selected && "is-selected")} data-row={id} onClick={onClick}>
      <span className="shell-row__avatar" aria-hidden="true">
        {avatar}
      </span>
      <span className="shell-row__body">
        <span className="shell-row__title">{title}</span>
        <span className="shell-row__snippet">{snippet}</span>
      </span>
      <span className="shell-row__meta">
        {meta ? <span className="shell-row__time">{meta}</span> : null}
        {tag ? <span className={classes("shell-row__tag", external && "is-external")}>{tag}</span> : null}
      </span>
    </ItemButton>
  );
}

/** The list pane of a team agent: its unified conversation, its agent-wide memory and the conversations the person may read. */
export function TeamAgentList({
  api,
  teamId,
  agentId,
  agentName,
  teamName,
  me,
  selected,
  onOpen,
  onSettings,
  onWhatsApp,
}: {
  api: ApiClient;
  teamId: string;
  agentId: string;
  agentName: string;
  teamName: string | null;
  me: string | null;
  selected: string | null;
  onOpen: (target: ShellTarget) => void;
  /** The agent's own settings, and the teammate's link of their phone to its WhatsApp number. */
  onSettings?: () => void;
  onWhatsApp?: () => void;
}) {
  const t = useTranslate();
  const [conversations, setConversations] = useState<Record<string, unknown>[] | null | undefined>(undefined);
  const begin = useRequestGuard(`${teamId}/${agentId}`);
  useEffect(() => {
    const current = begin();
    setConversations(undefined);
    api.listTeamConversations(teamId, agentId).then(
      (answer) => current() && setConversations(isPlainObject(answer) && Array.isArray(answer.conversations) ? answer.conversations.filter(isPlainObject).filter((row) => typeof row.id === "string") : []),
      () => current() && setConversations(null),
    );
  }, [api, teamId, agentId, begin]);
  const now = Date.now();
  return (
    <div className="team-agent-list" data-team-agent-list={agentId}>
      {onSettings || onWhatsApp ? (
        <div className="team-agent-list__actions">
          {onSettings ? <IconButton icon={IconSettings} label={t("agentEditor.title.edit", { name: agentName })} data-team-agent-settings={agentId} onClick={onSettings} /> : null}
          {onWhatsApp ? <IconButton icon={IconWhatsApp} label={`${agentName} on WhatsApp`} data-team-agent-whatsapp={agentId} onClick={onWhatsApp} /> : null}
        </div>
      ) : null}
      <Row
        id={`unified:${agentId}`}
        avatar="◆"
        title={t("shell.allMessagesRow")}
        snippet={t("conversation.agent.talk")}
        meta={t("conversation.agent.unified")}
        selected={selected === `unified:${agentId}`}
        onClick={() =>
          onOpen({ kind: "unified", agentId, teamId, title: agentName, subtitle: teamName ? t("shell.teamYourMessages", { team: teamName }) : t("shell.yourMessages") })
        }
      />
      <Row
        id={`agent-wide:${agentId}`}
        avatar="✦"
        title={t("conversation.agent.agentWide")}
        snippet={t("conversation.agent.agentWideSnippet")}
        selected={selected === `agent-wide:${agentId}`}
        onClick={() => onOpen({ kind: "agent_wide", teamId, agentId, title: t("conversation.agentWide.title", { agent: agentName }) })}
      />
      <h3 className="shell-list__heading">{t("conversation.agent.conversations")}</h3>
      {conversations === null ? <p className="shell-list__empty">{t("conversation.agent.convFailed")}</p> : null}
      {conversations?.length === 0 ? <p className="shell-list__empty">{t("conversation.agent.convEmpty")}</p> : null}
      {conversations?.map((conversation) => {
        const id = conversation.id as string;
        const reach = reachOf(conversation, me, t);
        const title = typeof conversation.title === "string" && conversation.title ? conversation.title : reach.label;
        const reachFields = isPlainObject(conversation.reach) ? conversation.reach : {};
        const counterpart = typeof reachFields.counterpart === "string" ? reachFields.counterpart : "";
        return (
          <Row
            key={id}
            id={id}
            avatar={reach.internal ? "#" : "↗"}
            title={title}
            snippet={reach.label}
            meta={typeof conversation.last_active === "string" ? relativeTime(conversation.last_active, now, t) : undefined}
            tag={reach.tag}
            external={!reach.internal}
            selected={selected === id}
            onClick={() =>
              onOpen({ kind: "team_session", teamId, agentId, sessionId: id, counterpartName: counterpartName(counterpart, me, t), title, subtitle: reach.label })
            }
          />
        );
      })}
    </div>
  );
}
