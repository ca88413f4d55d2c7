import { useCallback, useEffect, useState } from "react";
import type { ApiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { Button } from "../kit/Button";
import { TextArea, TextField } from "../kit/Field";
import { relativeTime } from "../kit/format";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import { TeamHeader } from "./TeamHeader";
import { TeamSessionView } from "./TeamSessionView";
import { serverText } from "./teamRules";
import { useTeamPeople } from "./useTeamPeople";
import { ItemButton } from "../kit";

interface Topic {
  slug: string;
  title: string;
  updated_at: string;
  source: { session_id: string; counterpart_kind: string } | null;
}

interface OpenTopic {
  slug: string;
  text: string;
  decided_by: string;
}

function readTopic(value: unknown): Topic | null {
  if (!isPlainObject(value) || typeof value.slug !== "string") return null;
  const source = isPlainObject(value.source) && typeof value.source.session_id === "string" ? { session_id: value.source.session_id, counterpart_kind: String(value.source.counterpart_kind ?? "") } : null;
  return { slug: value.slug, title: typeof value.title === "string" && value.title ? value.title : value.slug, updated_at: typeof value.updated_at === "string" ? value.updated_at : "", source };
}

/** What a team agent knows for everyone it talks to; its managers may change it. */
export function AgentWideView({ api, teamId, agentId, onBack }: { api: ApiClient; teamId: string; agentId: string; onBack: () => void }) {
  const t = useTranslate();
  const people = useTeamPeople(api, teamId);
  const agent = people.agents.find((candidate) => candidate.id === agentId);
  const agentName = agent?.name ?? t("conversation.thread.theAgent");
  const manages = people.admin || (people.me !== null && (people.ownerId === people.me || agent?.manager_user_id === people.me));
  const [topics, setTopics] = useState<Topic[] | null | undefined>(undefined);
  const [open, setOpen] = useState<OpenTopic | null>(null);
  const [source, setSource] = useState<Topic | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [adding, setAdding] = useState<{ topic: string; text: string } | null>(null);
  const [editing, setEditing] = useState<string | null>(null);
  const begin = useRequestGuard(`${teamId}/${agentId}`);

  const load = useCallback(() => {
    const current = begin();
    api.listAgentWide(teamId, agentId).then(
      (answer) => current() && setTopics((Array.isArray(answer?.topics) ? answer.topics : []).map(readTopic).filter((topic): topic is Topic => topic !== null)),
      () => current() && setTopics(null),
    );
  }, [api, teamId, agentId, begin]);
  useEffect(load, [load]);

  // One request at a time: the others wait with their buttons off.
  const run = async (work: () => Promise<void>, failure: string) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (caught) {
      setError(serverText(caught, failure));
    } finally {
      setBusy(false);
    }
  };

  const toggle = (topic: Topic) =>
    open?.slug === topic.slug
      ? setOpen(null)
      : void run(async () => {
          const answer = await api.getAgentWideTopic(teamId, agentId, topic.slug);
          const fields = isPlainObject(answer) ? answer : {};
          setOpen({ slug: topic.slug, text: typeof fields.text === "string" ? fields.text : "", decided_by: typeof fields.decided_by === "string" ? fields.decided_by : "" });
          setEditing(null);
        }, t("conversation.agentWide.openFailed"));

  if (source?.source) {
    return (
      <TeamSessionView
        api={api}
        teamId={teamId}
        sessionId={source.source.session_id}
        agentName={agentName}
        counterpartName={source.source.counterpart_kind === "contact" ? t("conversation.reach.contact") : t("conversation.reach.person")}
        title={t("shell.fallback.conversation")}
        subtitle={t("shell.learnedWhere", { title: agentName })}
        onBack={() => setSource(null)}
      />
    );
  }

  return (
    <div className="shell-target team-view" data-agent-wide={agentId}>
      <TeamHeader title={t("conversation.agentWide.title", { agent: agentName })} subtitle={t("conversation.agentWide.subtitle")} onBack={onBack}>
        {manages && !adding ? (
          <Button size="small" disabled={busy} onClick={() => setAdding({ topic: "", text: "" })}>
            {t("conversation.agentWide.add")}
          </Button>
        ) : null}
      </TeamHeader>
      <div className="team-view__feed">
        {error ? <p className="team-view__error" role="alert">{error}</p> : null}
        {adding ? (
          <form
            className="team-topic__form"
            onSubmit={(event) => {
              event.preventDefault();
              void run(async () => {
                await api.createAgentWideTopic(teamId, agentId, adding.topic.trim(), adding.text.trim());
                setAdding(null);
                load();
              }, t("conversation.agentWide.addFailed"));
            }}
          >
            <p>{t("conversation.agentWide.formHint", { agent: agentName })}</p>
            <TextField label={t("conversation.agentWide.topic")} value={adding.topic} required onChange={(event) => setAdding({ ...adding, topic: event.currentTarget.value })} />
            <TextArea label={t("conversation.agentWide.knows")} value={adding.text} required onChange={(event) => setAdding({ ...adding, text: event.currentTarget.value })} />
            <div className="team-topic__actions">
              <Button variant="secondary" disabled={busy} onClick={() => setAdding(null)}>
                {t("common.cancel")}
              </Button>
              <Button type="submit" variant="primary" disabled={busy || !adding.topic.trim() || !adding.text.trim()}>
                {t("common.save")}
              </Button>
            </div>
          </form>
        ) : null}
        {topics === undefined ? <p className="team-view__note">{t("common.loading")}</p> : null}
        {topics === null ? <p className="team-view__note" role="alert">{t("conversation.agentWide.loadFailed")}</p> : null}
        {topics?.length === 0 ? <p className="team-view__note">{t("conversation.agentWide.empty")}</p> : null}
        {topics?.map((topic) => (
          <section key={topic.slug} className="team-topic" data-topic={topic.slug}>
            <ItemButton className="team-topic__title" disabled={busy} aria-expanded={open?.slug === topic.slug} onClick={() => toggle(topic)}>
              <strong>{topic.title}</strong> <span className="team-topic__slug">{topic.slug}</span>{" "}
              {topic.updated_at ? <span className="team-topic__time">{relativeTime(topic.updated_at, Date.now(), t)}</span> : null}
            </ItemButton>
            {topic.source ? (
              <Button size="small" variant="quiet" disabled={busy} onClick={() => setSource(topic)}>
                {topic.source.counterpart_kind === "contact"
                  ? t("conversation.agentWide.fromContact")
                  : topic.source.counterpart_kind === "human"
                    ? t("conversation.agentWide.fromHuman")
                    : t("conversation.agentWide.from")}
              </Button>
            ) : null}
            {open?.slug === topic.slug ? (
              editing !== null ? (
                <form
                  className="team-topic__form"
                  onSubmit={(event) => {
                    event.preventDefault();
                    void run(async () => {
                      await api.editAgentWideTopic(teamId, agentId, topic.slug, editing.trim());
                      setOpen({ slug: topic.slug, text: editing.trim(), decided_by: people.me ?? "" });
                      setEditing(null);
                    }, t("conversation.agentWide.saveFailed"));
                  }}
                >
                  <TextArea label={t("conversation.agentWide.textOf", { title: topic.title })} value={editing} required onChange={(event) => setEditing(event.currentTarget.value)} />
                  <div className="team-topic__actions">
                    <Button variant="secondary" disabled={busy} onClick={() => setEditing(null)}>
                      {t("common.cancel")}
                    </Button>
                    <Button type="submit" variant="primary" disabled={busy || !editing.trim()}>
                      {t("common.save")}
                    </Button>
                  </div>
                </form>
              ) : (
                <div className="team-topic__text" data-decided-by={open.decided_by}>
                  <p>{open.text}</p>
                  {manages ? (
                    <div className="team-topic__actions">
                      <Button size="small" disabled={busy} aria-label={t("conversation.agentWide.editLabel", { title: topic.title })} onClick={() => setEditing(open.text)}>
                        {t("common.edit")}
                      </Button>
                      <Button
                        size="small"
                        variant="danger"
                        disabled={busy}
                        aria-label={t("conversation.agentWide.removeLabel", { title: topic.title })}
                        onClick={() => {
                          if (!window.confirm(t("conversation.agentWide.removeConfirm", { title: topic.title, agent: agentName }))) return;
                          void run(async () => {
                            await api.removeAgentWideTopic(teamId, agentId, topic.slug);
                            setOpen(null);
                            load();
                          }, t("conversation.agentWide.removeFailed"));
                        }}
                      >
                        {t("common.remove")}
                      </Button>
                    </div>
                  ) : null}
                </div>
              )
            ) : null}
          </section>
        ))}
      </div>
    </div>
  );
}
