import { useCallback, useEffect, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, TextArea, TextField } from "../kit";
import { isPlainObject } from "../kit/isPlainObject";
import { refusalDetail } from "../kit/serverMessage";
import { useRequestGuard } from "../kit/useRequestGuard";
import { KNOWLEDGE_MAX, KNOWLEDGE_NEAR, knowledgeSize } from "./agentDraft";

export interface KnowledgeApi {
  listAgentDocs: (agentId: string) => Promise<unknown>;
  getAgentDoc: (agentId: string, slug: string) => Promise<unknown>;
  createAgentDoc: (agentId: string, body: Record<string, unknown>) => Promise<unknown>;
  updateAgentDoc: (agentId: string, slug: string, body: Record<string, unknown>) => Promise<unknown>;
  deleteAgentDoc: (agentId: string, slug: string) => Promise<unknown>;
}

interface Doc {
  slug: string;
  title: string;
}

function readDocs(raw: unknown): { template: Doc[]; yours: Doc[] } {
  const record = isPlainObject(raw) ? raw : {};
  const docs = (value: unknown) =>
    Array.isArray(value) ? value.filter(isPlainObject).flatMap((doc) => (typeof doc.slug === "string" ? [{ slug: doc.slug, title: typeof doc.title === "string" ? doc.title : doc.slug }] : [])) : [];
  return { template: docs(record.template), yours: docs(record.yours) };
}

interface Form {
  slug: string | null;
  title: string;
  content: string;
  loaded: boolean;
}

/** The agent's documents: the template's to read, its own to add, edit and delete. */
export function KnowledgeEditor({ api = apiClient as unknown as KnowledgeApi, agentId, onFormOpen }: { api?: KnowledgeApi; agentId: string; onFormOpen: (open: boolean) => void }) {
  const t = useTranslate();
  const [docs, setDocs] = useState<{ template: Doc[]; yours: Doc[] } | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [refreshFailed, setRefreshFailed] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [open, setOpen] = useState<{ slug: string; text: string | null } | null>(null);
  const [form, setForm] = useState<Form | null>(null);
  const [asking, setAsking] = useState<string | null>(null);
  const [writing, setWriting] = useState(false);
  const writingRef = useRef(false);
  const beginList = useRequestGuard();
  const beginView = useRequestGuard();
  const beginForm = useRequestGuard();

  const load = useCallback(
    async (after: boolean) => {
      const current = beginList();
      try {
        const answer = readDocs(await api.listAgentDocs(agentId));
        if (!current()) return;
        setDocs(answer);
        setLoadFailed(false);
        setRefreshFailed(false);
      } catch {
        if (current()) (after ? setRefreshFailed : setLoadFailed)(true);
      }
    },
    [api, agentId, beginList],
  );
  useEffect(() => void load(false), [load]);
  useEffect(() => onFormOpen(form !== null), [form !== null]);

  const write = async (run: () => Promise<unknown>) => {
    if (writingRef.current) return false;
    writingRef.current = true;
    setWriting(true);
    setError(null);
    try {
      await run();
      await load(true);
      return true;
    } catch (failure) {
      setError(refusalDetail(failure, t("templates.knowledge.failed")));
      return false;
    } finally {
      writingRef.current = false;
      setWriting(false);
    }
  };

  const view = async (slug: string) => {
    if (open?.slug === slug) {
      beginView();
      setOpen(null);
      return;
    }
    const current = beginView();
    setOpen({ slug, text: null });
    try {
      const doc = await api.getAgentDoc(agentId, slug);
      if (current()) setOpen({ slug, text: isPlainObject(doc) && typeof doc.content === "string" ? doc.content : "" });
    } catch {
      if (current()) {
        setOpen(null);
        setError(t("templates.knowledge.failed"));
      }
    }
  };

  const edit = async (doc: Doc) => {
    const current = beginForm();
    setForm({ slug: doc.slug, title: doc.title, content: "", loaded: false });
    try {
      const loaded = await api.getAgentDoc(agentId, doc.slug);
      if (current()) setForm({ slug: doc.slug, title: isPlainObject(loaded) && typeof loaded.title === "string" ? loaded.title : doc.title, content: isPlainObject(loaded) && typeof loaded.content === "string" ? loaded.content : "", loaded: true });
    } catch {
      if (current()) {
        setForm(null);
        setError(t("templates.knowledge.failed"));
      }
    }
  };

  if (loadFailed) {
    return (
      <div role="alert">
        <p>{t("templates.knowledge.loadFailed")}</p>
        <Button onClick={() => void load(false)}>{t("templates.routine.retry")}</Button>
      </div>
    );
  }
  if (!docs) return <p>{t("common.loading")}</p>;

  const size = form ? knowledgeSize(form.title, form.content) : 0;
  const over = size > KNOWLEDGE_MAX;
  const canSave = form !== null && form.loaded && form.title.trim() !== "" && form.content.trim() !== "" && !over && !writing;

  return (
    <div className="agent-knowledge">
      <p>{t("templates.knowledge.intro")}</p>
      {error ? <p className="tpl-error" role="alert">{error}</p> : null}
      {refreshFailed ? <p className="tpl-error" role="alert">{t("templates.routine.savedNoRefresh")}</p> : null}
      {docs.template.length > 0 ? (
        <section>
          <h4>{t("templates.knowledge.fromTemplate")}</h4>
          <ul>
            {docs.template.map((doc) => (
              <li key={doc.slug} data-doc={doc.slug}>
                <strong>{doc.title}</strong>{" "}
                <Button size="small" variant="quiet" onClick={() => void view(doc.slug)}>{t(open?.slug === doc.slug ? "templates.knowledge.hide" : "templates.knowledge.view")}</Button>
                {open?.slug === doc.slug ? <pre className="agent-knowledge__text">{open.text ?? t("common.loading")}</pre> : null}
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      <section>
        <h4>{t("templates.knowledge.yours")}</h4>
        {docs.yours.length === 0 ? <p>{t("templates.knowledge.empty")}</p> : null}
        <ul>
          {docs.yours.map((doc) => (
            <li key={doc.slug} data-doc={doc.slug}>
              <strong>{doc.title}</strong>{" "}
              {asking === doc.slug ? (
                <span role="group" aria-label={t("templates.knowledge.deleteAsk")}>
                  {t("templates.knowledge.deleteAsk")}{" "}
                  <Button size="small" variant="danger" disabled={writing} onClick={() => void write(() => api.deleteAgentDoc(agentId, doc.slug)).then((done) => done && setAsking(null))}>
                    {t("templates.knowledge.deleteYes")}
                  </Button>
                  <Button size="small" onClick={() => setAsking(null)}>{t("templates.knowledge.deleteKeep")}</Button>
                </span>
              ) : (
                <>
                  <Button size="small" variant="quiet" onClick={() => void edit(doc)}>{t("templates.knowledge.edit")}</Button>
                  <Button size="small" variant="quiet" onClick={() => setAsking(doc.slug)}>{t("templates.knowledge.delete")}</Button>
                </>
              )}
            </li>
          ))}
        </ul>
        {form ? (
          <div className="agent-knowledge__form" role="group">
            <TextField label={t("templates.knowledge.form.title")} value={form.title} readOnly={form.slug !== null} onChange={(event) => setForm({ ...form, title: event.target.value })} />
            <TextArea label={t("templates.knowledge.form.text")} rows={8} value={form.content} disabled={!form.loaded} onChange={(event) => setForm({ ...form, content: event.target.value })} />
            <p className={over ? "tpl-error" : undefined} aria-live="polite">
              {t("templates.knowledge.counter", { chars: size, max: KNOWLEDGE_MAX })}
              {over ? ` ${t("templates.knowledge.overCap")}` : size >= KNOWLEDGE_NEAR ? ` ${t("templates.knowledge.nearCap")}` : ""}
            </p>
            <Actions align="start">
              <Button onClick={() => setForm(null)}>{t("common.cancel")}</Button>
              <Button
                variant="primary"
                disabled={!canSave}
                onClick={() =>
                  void write(() =>
                    form.slug === null ? api.createAgentDoc(agentId, { title: form.title.trim(), content: form.content.trim() }) : api.updateAgentDoc(agentId, form.slug, { content: form.content.trim() }),
                  ).then((done) => done && setForm(null))
                }
              >
                {t("templates.knowledge.form.save")}
              </Button>
            </Actions>
          </div>
        ) : (
          <Button onClick={() => setForm({ slug: null, title: "", content: "", loaded: true })}>{t("templates.knowledge.add")}</Button>
        )}
      </section>
      <p>{t("templates.knowledge.learned")}</p>
    </div>
  );
}
