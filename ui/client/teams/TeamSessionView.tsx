import { useEffect, useState } from "react";
import type { ApiClient } from "../api/apiClient";
import { MarkdownView } from "../feed/MarkdownView";
import { useTranslate } from "../i18n/useTranslate";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import { TeamHeader } from "./TeamHeader";

type Row = Record<string, unknown>;

/** Messages of one team conversation, or null when they could not be read. */
export function useTeamMessages(api: ApiClient, teamId: string, sessionId: string): Row[] | null | undefined {
  const [messages, setMessages] = useState<Row[] | null | undefined>(undefined);
  const begin = useRequestGuard(`${teamId}/${sessionId}`);
  useEffect(() => {
    const current = begin();
    api.getTeamSessionMessages(teamId, sessionId).then(
      (answer) => current() && setMessages(isPlainObject(answer) && Array.isArray(answer.messages) ? answer.messages.filter(isPlainObject) : []),
      () => current() && setMessages(null),
    );
  }, [api, teamId, sessionId, begin]);
  return messages;
}

/** A team agent's conversation, read-only: the agent's rows by the agent, the rest by the other side. */
export function TeamSessionView(props: { api: ApiClient; teamId: string; sessionId: string; agentName: string; counterpartName: string; title: string; subtitle?: string; onBack: () => void }) {
  const t = useTranslate();
  const messages = useTeamMessages(props.api, props.teamId, props.sessionId);
  const subtitle = props.subtitle ? t("conversation.team.subtitleReadOnly", { subtitle: props.subtitle }) : t("conversation.team.readOnly");
  return (
    <div className="shell-target team-view" data-team-session={props.sessionId}>
      <TeamHeader title={props.title} subtitle={subtitle} onBack={props.onBack} />
      <div className="team-view__feed">
        {messages === undefined ? <p className="team-view__note">{t("common.loading")}</p> : null}
        {messages === null ? <p className="team-view__note" role="alert">{t("conversation.team.loadFailed")}</p> : null}
        {messages?.length === 0 ? <p className="team-view__note">{t("conversation.team.empty")}</p> : null}
        {messages?.map((message, index) => (
          <article key={String(message.id ?? index)} className={`team-row${message.role === "assistant" ? " team-row--agent" : ""}`}>
            <span className="team-row__author">{message.role === "assistant" ? props.agentName : props.counterpartName}</span>
            <MarkdownView content={typeof message.content === "string" ? message.content : ""} />
          </article>
        ))}
      </div>
    </div>
  );
}
