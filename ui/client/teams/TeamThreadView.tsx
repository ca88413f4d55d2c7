import { useEffect, useMemo, useState } from "react";
import type { ApiClient } from "../api/apiClient";
import type { MentionCandidate } from "../composer/mentions";
import { MarkdownView } from "../feed/MarkdownView";
import { useLanguage } from "../i18n/useLanguage";
import { useTranslate } from "../i18n/useTranslate";
import { Button } from "../kit/Button";
import { classes } from "../kit/classes";
import type { TargetContext, TargetOf } from "../shell/shellTargets";
import { ChannelDialog } from "./ChannelDialog";
import { TeamHeader } from "./TeamHeader";
import { agentGone, channelFieldsOf, membersAfter, serverText, teamNoticeOf, threadAuthor } from "./teamRules";
import { answeredSince, postNotes, readPostResult, whoOf, type MissedNote, type WokeNote } from "./threadNotes";
import { useTeamPeople } from "./useTeamPeople";
import { useTeamThread } from "./useTeamThread";

interface AddState {
  phase: "adding" | "added" | "failed";
  text: string;
}

/** A thread of a team channel: the team's messages, a composer on internal channels, and notes on whom a post reached. */
export function TeamThreadView({ target, context }: { target: TargetOf<"team_thread">; context: TargetContext }) {
  const { teamId, channelId, threadId } = target;
  const api: ApiClient = context.api;
  const t = useTranslate();
  const { language } = useLanguage();
  const people = useTeamPeople(api, teamId);
  const thread = useTeamThread(api, teamId, channelId, threadId);
  const [woke, setWoke] = useState<WokeNote | null>(null);
  const [missed, setMissed] = useState<MissedNote | null>(null);
  const [adding, setAdding] = useState<AddState | null>(null);
  const [sendError, setSendError] = useState<string | null>(null);
  const [editingChannel, setEditingChannel] = useState(false);

  const nameOf = useMemo(() => {
    const names = new Map(people.agents.map((agent) => [agent.id, agent.name ?? ""]));
    return (id: string) => names.get(id) || null;
  }, [people.agents]);
  const noteText = { t, language, nameOf };

  const channel = thread.channel ? channelFieldsOf(thread.channel) : null;
  const spaceClass = thread.channel && typeof thread.channel.space_class === "string" ? thread.channel.space_class : null;
  const internal = spaceClass === "internal";
  const whatsapp = Array.isArray(thread.channel?.connections) && (thread.channel.connections as unknown[]).some((connection) => (connection as { kind?: unknown })?.kind === "whatsapp_group");

  // Notes leave after three minutes; the woken one also once an agent answers.
  useEffect(() => {
    const timers: ReturnType<typeof setTimeout>[] = [];
    if (woke) timers.push(setTimeout(() => setWoke(null), Math.max(0, woke.until - Date.now())));
    if (missed) timers.push(setTimeout(() => setMissed(null), Math.max(0, missed.until - Date.now())));
    return () => timers.forEach(clearTimeout);
  }, [woke, missed]);
  useEffect(() => {
    if (woke && answeredSince(thread.messages, woke.messageId)) setWoke(null);
  }, [woke, thread.messages]);
  // Someone else may have added the missed agents meanwhile.
  useEffect(() => {
    if (!missed || missed.addIds.length === 0 || adding?.phase === "added" || !channel) return;
    if (missed.addIds.every((id) => channel.members.includes(id))) setAdding({ phase: "added", text: t("conversation.thread.added", whoOf(missed.addIds, noteText)) });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [missed, thread.channel]);

  const send = async (text: string) => {
    if (!text.trim()) return false;
    setSendError(null);
    try {
      const result = readPostResult(await api.teamChannels.post(teamId, channelId, threadId, text));
      const notes = postNotes(result, noteText, Date.now());
      setWoke(notes.woke);
      setMissed(notes.missed);
      setAdding(null);
      thread.reload();
      return true;
    } catch (error) {
      setSendError(serverText(error, t("conversation.thread.tryAgain")));
      return false;
    }
  };

  const addMissed = async (ids: string[]) => {
    const who = whoOf(ids, noteText);
    setAdding({ phase: "adding", text: t("conversation.thread.adding") });
    try {
      // Team channels have no call that adds one member: read the channel right before
      // writing and add to what it holds now, so a change made meanwhile is kept.
      const fresh = channelFieldsOf(await api.teamChannels.get(teamId, channelId));
      const members = membersAfter(fresh.members, { add: ids, remove: [] });
      if (members) await api.teamChannels.update(teamId, channelId, { member_agent_ids: members });
      setAdding({ phase: "added", text: t("conversation.thread.added", who) });
      thread.reload();
    } catch (error) {
      const reason = agentGone(error)
        ? ids.length === 1
          ? t("conversation.thread.goneOne", who)
          : t("conversation.thread.goneMany")
        : serverText(error, t("conversation.thread.tryAgain"));
      setAdding({ phase: "failed", text: t("conversation.thread.couldNotAdd", { ...who, error: reason }) });
    }
  };

  const mentionables: MentionCandidate[] = useMemo(() => {
    const inChannel = new Set(channel?.members ?? []);
    const named = (id: string, note?: string): MentionCandidate => ({ id, name: nameOf(id) ?? t("conversation.thread.theAgent"), ...(note ? { note } : {}) });
    return [
      ...people.agents.filter((agent) => inChannel.has(agent.id)).map((agent) => named(agent.id)),
      ...people.agents.filter((agent) => !inChannel.has(agent.id)).map((agent) => named(agent.id, t("conversation.thread.notInChannel"))),
    ];
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [people.agents, thread.channel, nameOf, t]);

  const subtitle = channel ? `# ${channel.name} · ${t(internal ? "shell.reach.internal" : "shell.reach.external")}` : target.subtitle;

  if (thread.failed) {
    return (
      <div className="shell-target team-view" data-team-thread={threadId}>
        <TeamHeader title={target.title} subtitle={subtitle} onBack={context.back} />
        <p className="team-view__note" role="alert">
          {t("conversation.thread.loadFailed")}
        </p>
      </div>
    );
  }

  return (
    <div className="shell-target team-view" data-team-thread={threadId}>
      <TeamHeader title={target.title} subtitle={subtitle} onBack={context.back} />
      <div className="team-view__feed">
        {thread.messages.map((message, index) => {
          const author = threadAuthor(message, { me: people.me, memberNames: people.memberNames, agentName: nameOf }, t);
          const notice = teamNoticeOf(message);
          return (
            <article key={String(message.id ?? index)} className={classes("team-row", author.agentId && "team-row--agent", author.outside && "team-row--outside")} data-message={String(message.id ?? "")} data-outside={author.outside ? "true" : undefined}>
              <span className="team-row__author">{author.name}</span>
              <MarkdownView content={typeof message.content === "string" ? message.content : ""} />
              {notice ? (
                <div className={classes("team-notice", notice.urgent && "is-urgent")}>
                  {notice.urgent ? <strong className="team-notice__urgent">{t("conversation.notice.urgent")}</strong> : null}
                  <p className="team-notice__reason">{notice.reason}</p>
                  <p>{notice.summary}</p>
                  {notice.who ? <p>{t("conversation.notice.customer", { who: notice.who })}</p> : null}
                  <p className="team-notice__hidden">{t("conversation.notice.hidden")}</p>
                  <Button
                    size="small"
                    onClick={() =>
                      context.openTarget?.({
                        kind: "team_session",
                        teamId: notice.teamId ?? teamId,
                        agentId: notice.agentId,
                        sessionId: notice.sessionId,
                        counterpartName: notice.who || t("conversation.author.customer"),
                        title: notice.who || t("shell.fallback.conversation"),
                      })
                    }
                  >
                    {t("conversation.notice.open")}
                  </Button>
                </div>
              ) : null}
            </article>
          );
        })}
      </div>
      <div className="team-view__notes" aria-live="polite">
        {woke ? <p className="team-note team-note--woke">{woke.text}</p> : null}
        {missed ? (
          <div className="team-note team-note--missed">
            {adding?.phase === "added" ? <p>{adding.text}</p> : missed.missedLine ? <p>{missed.missedLine}</p> : null}
            {missed.otherLines.map((line) => (
              <p key={line}>{line}</p>
            ))}
            {missed.addIds.length && adding?.phase !== "added" ? (
              <Button size="small" disabled={adding?.phase === "adding"} onClick={() => void addMissed(missed.addIds)}>
                {adding?.phase === "adding" ? t("conversation.thread.adding") : missed.addLabel}
              </Button>
            ) : null}
            {adding?.phase === "failed" ? <p role="alert">{adding.text}</p> : null}
          </div>
        ) : null}
      </div>
      {internal && channel && channel.members.length === 0 ? (
        <div className="team-view__empty-channel">
          <p>{t("conversation.thread.noAgents")}</p>
          <Button size="small" onClick={() => setEditingChannel(true)}>
            {t("conversation.thread.addAgents")}
          </Button>
        </div>
      ) : null}
      {spaceClass !== null && !internal ? (
        <p className="team-view__footer">{t(whatsapp ? "conversation.reach.externalWhatsApp" : "conversation.reach.externalOther")}</p>
      ) : null}
      {internal
        ? context.composer({
            conversationId: `team:${teamId}/${channelId}/${threadId}`,
            draft: { kind: "team", teamId, channelId, threadId },
            send,
            canWrite: true,
            busy: false,
            mentionables,
          })
        : null}
      {sendError ? (
        <p className="team-view__error" role="alert">
          {sendError}
        </p>
      ) : null}
      {editingChannel ? (
        <ChannelDialog
          api={api}
          teamId={teamId}
          channelId={channelId}
          agents={people.agents}
          onClose={() => setEditingChannel(false)}
          onSaved={() => {
            setEditingChannel(false);
            thread.reload();
          }}
        />
      ) : null}
    </div>
  );
}
