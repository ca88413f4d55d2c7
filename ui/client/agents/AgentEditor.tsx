import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { apiClient } from "../api/apiClient";
import { ApiError } from "../api/errors";
import type { Agent } from "../api/types";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, Dialog, IconBack, IconChevronDown, IconChevronRight, Select, Switch, Tabs, TextArea, TextField } from "../kit";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import { fieldErrors } from "../templates/personalChecks";
import { AvatarPicker, QuestionField } from "../templates/pieces";
import { givenAnswers, initialAnswers, isPersonalAssistant, readQuestion, type Answers, type Question } from "../templates/templateRules";
import {
  ADVANCED_PROBLEMS,
  agentBody,
  ALWAYS_SKILLS_MAX,
  draftChanged,
  draftOf,
  gitHalfSet,
  PURPOSE_MAX,
  readAlwaysSkills,
  saveProblem,
  skillShownName,
  type AgentDraft,
  type SaveProblem,
} from "./agentDraft";
import { heartbeatAfterSave } from "./heartbeat";
import { HeartbeatFields } from "./HeartbeatFields";
import { KnowledgeEditor, type KnowledgeApi } from "./KnowledgeEditor";
import { canonicalNames, readProviderList, THINKING_VALUES, type ModelProvider, type Thinking } from "./modelList";
import { ModelPicker, thinkingLabelKey } from "./ModelPicker";
import { RoutineEditor, type RoutineApi } from "./RoutineEditor";

export interface AgentEditorApi extends RoutineApi, KnowledgeApi {
  getAgent: (id: string) => Promise<unknown>;
  createAgent: (body: Record<string, unknown>) => Promise<unknown>;
  updateAgent: (id: string, body: Record<string, unknown>) => Promise<unknown>;
  deleteAgent: (id: string, reassignTo?: string) => Promise<unknown>;
  listAgents: () => Promise<unknown>;
  getAgentTemplate: (id: string) => Promise<unknown>;
  updateTemplateFillins: (id: string, body: Record<string, unknown>) => Promise<unknown>;
  unlinkTemplate: (id: string) => Promise<unknown>;
  getAgentSshKey: (id: string) => Promise<unknown>;
  generateAgentSshKey: (id: string) => Promise<unknown>;
  replaceAgentSshKey: (id: string) => Promise<unknown>;
  listCanonicalModels: () => Promise<unknown>;
  listProviders: () => Promise<unknown>;
  listAgentSkills: (id: string) => Promise<unknown>;
}

export interface AgentEditorProps {
  api?: AgentEditorApi;
  /** An agent's id, or "new" for a blank agent. */
  agentId: string;
  agents: readonly Agent[];
  /** The agent was created or saved; the dialog closes. */
  onSaved: (agent: Agent) => void;
  /** Something the rail shows changed (the default, a template link); the dialog stays. */
  onChanged: () => void;
  onDeleted: (agentId: string) => void;
  onClose: () => void;
  /** The blank agent opened from the gallery goes back there. */
  onBack?: () => void;
  onViewTemplate?: (template: { slug: string; version: number; name: string }) => void;
}

interface Link {
  slug: string;
  name: string;
  author: { name: string; kind: string };
  label: string;
  type: string;
  version: number;
  fillins: Question[];
  values: Record<string, unknown>;
  timezone: string;
}

/** The template link, or null for an agent that follows none; anything else is a failure to read it. */
export function readLink(raw: unknown): Link | null {
  if (!isPlainObject(raw) || typeof raw.linked !== "boolean") throw new Error("not a template link");
  if (!raw.linked) return null;
  const template = raw.template;
  if (!isPlainObject(template) || typeof template.slug !== "string" || !Number.isInteger(raw.version)) throw new Error("not a template link");
  const author = isPlainObject(template.author) ? template.author : {};
  const text = (value: unknown) => (typeof value === "string" ? value : "");
  return {
    slug: template.slug,
    name: text(template.name) || template.slug,
    author: { name: text(author.name), kind: text(author.kind) },
    label: text(template.label),
    type: text(template.type),
    version: raw.version as number,
    fillins: Array.isArray(raw.fillins) ? raw.fillins.map(readQuestion).filter((q): q is Question => q !== null) : [],
    values: isPlainObject(raw.values) ? raw.values : {},
    timezone: text(raw.timezone) || "UTC",
  };
}

interface Skill {
  name: string;
  title: string;
  description: string;
  source: string;
  locked: boolean;
}

function readSkills(raw: unknown): Skill[] {
  if (!Array.isArray(raw)) return [];
  return raw.filter(isPlainObject).flatMap((skill) =>
    typeof skill.name === "string"
      ? [{ name: skill.name, title: typeof skill.title === "string" ? skill.title : "", description: typeof skill.description === "string" ? skill.description : "", source: skill.source === "template" || skill.source === "starter" ? skill.source : "own", locked: skill.locked === true }]
      : [],
  );
}

type Loaded = {
  agent: Record<string, unknown> | null;
  link: Link | null;
  ssh: { exists: boolean; public_key: string; fingerprint: string } | null;
  skills: Skill[];
};

type Confirm = null | "delete" | "replaceKey" | "unlink" | "discard";

const PROBLEM_TEXT: Record<SaveProblem, string> = {
  name: "agentEditor.form.nameRequired",
  quietHours: "agentEditor.check.quietHours",
  limit: "agentEditor.check.limit",
  git: "agentEditor.check.git",
};

/** An error's own words from the server, else the fallback. */
function failureText(error: unknown, fallback: string): string {
  if (error instanceof ApiError && error.detail) return error.detail;
  return fallback;
}

/** Whether a failure may have happened after the server acted: a lost answer or a server error. */
function outcomeUnknown(error: unknown): boolean {
  return !(error instanceof ApiError) || error.status >= 500;
}

/** The agent editor: a blank agent, or an existing one with its routine, knowledge and skills. */
export function AgentEditor(props: AgentEditorProps) {
  const api = props.api ?? (apiClient as unknown as AgentEditorApi);
  const t = useTranslate();
  const isNew = props.agentId === "new";
  const [loaded, setLoaded] = useState<Loaded | null>(isNew ? { agent: null, link: null, ssh: null, skills: [] } : null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [draft, setDraft] = useState<AgentDraft>(() => draftOf(null));
  const [base, setBase] = useState<AgentDraft>(() => draftOf(null));
  const [answers, setAnswers] = useState<Answers>({});
  const [baseAnswers, setBaseAnswers] = useState<Answers>({});
  const [tab, setTab] = useState("agent");
  const [advanced, setAdvanced] = useState(false);
  const [problem, setProblem] = useState<SaveProblem | null>(null);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [business, setBusiness] = useState<{ state: "idle" | "saving" | "saved" | "failed"; message?: string; warnings?: string[]; errors?: Record<string, string> }>({ state: "idle" });
  const [confirm, setConfirm] = useState<Confirm>(null);
  const [heir, setHeir] = useState("");
  const [actionError, setActionError] = useState<string | null>(null);
  const [working, setWorking] = useState(false);
  const [copied, setCopied] = useState(false);
  const [canonicals, setCanonicals] = useState<string[]>([]);
  const [providers, setProviders] = useState<ModelProvider[]>([]);
  const [formsOpen, setFormsOpen] = useState({ routine: false, knowledge: false });
  const begin = useRequestGuard();
  const opener = useRef<HTMLElement | null>(null);

  const load = useCallback(async () => {
    const current = begin();
    setLoadError(null);
    api.listCanonicalModels().then((raw) => current() && setCanonicals(canonicalNames(raw)), () => undefined);
    api.listProviders().then((raw) => current() && setProviders(readProviderList(raw)), () => undefined);
    if (isNew) return;
    setLoaded(null);
    setTab("agent");
    const id = props.agentId;
    let link: Link | null;
    let agent: unknown;
    try {
      const [linkRaw, agentRaw] = await Promise.all([
        api.getAgentTemplate(id).catch(() => ({ failed: "link" })),
        api.getAgent(id).catch(() => ({ failed: "agent" })),
      ]);
      if (!current()) return;
      if (isPlainObject(agentRaw) && agentRaw.failed === "agent") throw new Error("agent");
      agent = agentRaw;
      try {
        link = readLink(linkRaw);
      } catch {
        throw new Error("link");
      }
    } catch (error) {
      if (current()) setLoadError(error instanceof Error && error.message === "link" ? t("agentEditor.linkFailed") : t("agentEditor.loadFailed"));
      return;
    }
    if (!isPlainObject(agent)) {
      setLoadError(t("agentEditor.loadFailed"));
      return;
    }
    const [sshRaw, skillsRaw] = await Promise.all([api.getAgentSshKey(id).catch(() => null), api.listAgentSkills(id).catch(() => [])]);
    if (!current()) return;
    const ssh = isPlainObject(sshRaw) ? { exists: sshRaw.exists === true, public_key: String(sshRaw.public_key ?? ""), fingerprint: String(sshRaw.fingerprint ?? "") } : null;
    const fresh = draftOf(agent);
    setLoaded({ agent, link, ssh, skills: readSkills(skillsRaw) });
    setDraft(fresh);
    setBase(fresh);
    const first = link ? initialAnswers(link.fillins, link.values) : {};
    setAnswers(first);
    setBaseAnswers(first);
  }, [api, begin, isNew, props.agentId, t]);
  useEffect(() => void load(), [load]);

  const answersChanged = JSON.stringify(answers) !== JSON.stringify(baseAnswers);
  const dirty = draftChanged(draft, base) || answersChanged || formsOpen.routine || formsOpen.knowledge;
  const set = (patch: Partial<AgentDraft>) => setDraft((current) => ({ ...current, ...patch }));
  const agentInList = props.agents.find((agent) => agent.id === props.agentId) as (Agent & Record<string, unknown>) | undefined;
  const isDefault = (loaded?.agent?.is_default ?? agentInList?.is_default) === true;
  const isHome = (loaded?.agent?.is_operator_home ?? agentInList?.is_operator_home) === true;
  const link = loaded?.link ?? null;
  const personal = link ? isPersonalAssistant({ slug: link.slug, type: link.type, author: link.author }) : false;

  const openConfirm = (which: Confirm) => {
    opener.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    setActionError(null);
    setConfirm(which);
  };
  const closeConfirm = () => {
    setConfirm(null);
    opener.current?.focus();
  };

  const close = () => {
    if (saving) return;
    if (confirm !== null) {
      closeConfirm();
      return;
    }
    if (dirty) {
      openConfirm("discard");
      return;
    }
    props.onClose();
  };

  const saveAnswers = async (): Promise<boolean> => {
    if (!link) return true;
    setBusiness({ state: "saving" });
    try {
      const answer = await api.updateTemplateFillins(props.agentId, { values: givenAnswers(answers), timezone: link.timezone });
      const warnings = isPlainObject(answer) && Array.isArray(answer.warning_messages) ? answer.warning_messages.filter((w): w is string => typeof w === "string") : [];
      setBaseAnswers(answers);
      setBusiness({ state: "saved", warnings });
      return true;
    } catch (error) {
      const errors = fieldErrors(error);
      setBusiness({ state: "failed", errors: errors ?? undefined, message: errors ? undefined : failureText(error, t("agentEditor.business.failed")) });
      return false;
    }
  };

  const save = async () => {
    if (saving) return;
    const found = saveProblem(draft);
    setProblem(found);
    setSaveError(null);
    if (found) {
      if (ADVANCED_PROBLEMS.has(found)) setAdvanced(true);
      return;
    }
    setSaving(true);
    try {
      if (answersChanged && !(await saveAnswers())) return;
      const body = agentBody(draft, !isNew);
      const known = new Set(props.agents.map((agent) => agent.id));
      let answer: unknown;
      try {
        answer = isNew ? await api.createAgent(body) : await api.updateAgent(props.agentId, body);
      } catch (error) {
        if (isNew && outcomeUnknown(error)) {
          // The create may have happened: look before offering to try again, so a retry never makes a second agent.
          try {
            const now = await api.listAgents();
            const made = (Array.isArray(now) ? now : []).find((agent): agent is Agent => isPlainObject(agent) && typeof agent.id === "string" && !known.has(agent.id) && agent.name === body.name);
            if (made) {
              props.onSaved(made);
              return;
            }
            setSaveError(t("agentEditor.saveFailed"));
          } catch {
            setSaveError(t("templates.setup.name.unknown"));
          }
          return;
        }
        setSaveError(error instanceof ApiError ? error.detail || error.message || t("agentEditor.saveFailed") : t("agentEditor.saveFailed"));
        return;
      }
      const saved = isPlainObject(answer) ? answer : {};
      const next = { ...draft, heartbeat: heartbeatAfterSave(draft.heartbeat, saved.heartbeat) };
      setDraft(next);
      setBase(next);
      props.onSaved({ ...(saved as Agent), id: typeof saved.id === "string" ? saved.id : props.agentId, name: typeof saved.name === "string" ? saved.name : String(body.name) });
    } finally {
      setSaving(false);
    }
  };

  const act = async (run: () => Promise<void>, fallback: string) => {
    setWorking(true);
    setActionError(null);
    try {
      await run();
    } catch (error) {
      setActionError(failureText(error, fallback));
    } finally {
      setWorking(false);
    }
  };

  const title = isNew ? t("agentEditor.title.new") : t("agentEditor.title.edit", { name: base.name || agentInList?.name || "" });

  let content: ReactNode;
  if (loadError) {
    content = (
      <div role="alert" className="agent-editor__failed">
        <p>{loadError}</p>
        <Button onClick={() => void load()}>{t("common.reload")}</Button>
      </div>
    );
  } else if (!loaded) {
    content = <p>{t("common.loading")}</p>;
  } else if (confirm === "discard") {
    content = (
      <div role="group" aria-label={t("agentEditor.discard")} className="agent-editor__confirm">
        <p>{t("agentEditor.discard")}</p>
        <Actions align="start">
          <Button onClick={closeConfirm}>{t("agentEditor.discardKeep")}</Button>
          <Button variant="danger" onClick={props.onClose}>{t("agentEditor.discardYes")}</Button>
        </Actions>
      </div>
    );
  } else {
    content = (
      <>
        {link ? (
          <div className="agent-editor__link">
            <p>{t("agentEditor.linked.follows", { template: link.name, label: link.label, author: link.author.name })}</p>
            <p>{t("agentEditor.linked.note", { label: link.label })}</p>
            {props.onViewTemplate ? (
              <Button size="small" onClick={() => props.onViewTemplate?.({ slug: link.slug, version: link.version, name: base.name })}>
                {t("agentEditor.linked.view")}
              </Button>
            ) : null}
          </div>
        ) : null}
        {isNew ? null : (
          <Tabs
            label={t("agentEditor.tabs.label")}
            tabs={[
              { id: "agent", label: t("agentEditor.tabs.agent") },
              { id: "routine", label: t("agentEditor.tabs.routine") },
              { id: "knowledge", label: t("agentEditor.tabs.knowledge") },
              { id: "skills", label: t("agentEditor.tabs.skills") },
            ]}
            active={tab}
            onChange={setTab}
          />
        )}
        {tab === "agent" ? (
          <AgentTab
            draft={draft}
            set={set}
            isNew={isNew}
            link={link}
            personal={personal}
            answers={answers}
            setAnswers={setAnswers}
            business={business}
            onSaveBusiness={() => void saveAnswers()}
            advanced={advanced}
            setAdvanced={setAdvanced}
            problem={problem}
            canonicals={canonicals}
            providers={providers}
            skills={loaded.skills}
            ssh={!isNew && !isHome ? loaded.ssh : undefined}
            sshActions={{
              generate: () =>
                void act(async () => {
                  const key = await api.generateAgentSshKey(props.agentId);
                  if (isPlainObject(key)) setLoaded((current) => (current ? { ...current, ssh: { exists: true, public_key: String(key.public_key ?? ""), fingerprint: String(key.fingerprint ?? "") } } : current));
                }, t("agentEditor.dev.sshFailed")),
              replace: () => openConfirm("replaceKey"),
              copy: (text) => {
                void navigator.clipboard?.writeText(text).then(() => {
                  setCopied(true);
                  window.setTimeout(() => setCopied(false), 2000);
                });
              },
              copied,
            }}
            onConfirmSkill={(name) =>
              void act(async () => {
                const answer = await api.updateAgent(props.agentId, { confirm_skills: [name] });
                const entry = isPlainObject(answer) ? readAlwaysSkills(answer.always_skills).find((skill) => skill.name === name) : undefined;
                if (entry) {
                  const swap = (list: AgentDraft["always"]) => list.map((skill) => (skill.name === name ? entry : skill));
                  setDraft((current) => ({ ...current, always: swap(current.always) }));
                  setBase((current) => ({ ...current, always: swap(current.always) }));
                }
              }, t("agentEditor.saveFailed"))
            }
          />
        ) : tab === "routine" ? (
          <RoutineEditor
            api={api}
            agentId={props.agentId}
            heartbeatOn={draft.heartbeat.enabled}
            onKeepsWatch={(enabled) => {
              setDraft((current) => ({ ...current, heartbeat: { ...current.heartbeat, enabled } }));
              setBase((current) => ({ ...current, heartbeat: { ...current.heartbeat, enabled } }));
            }}
            onFormOpen={(open) => setFormsOpen((current) => ({ ...current, routine: open }))}
          />
        ) : tab === "knowledge" ? (
          <KnowledgeEditor api={api} agentId={props.agentId} onFormOpen={(open) => setFormsOpen((current) => ({ ...current, knowledge: open }))} />
        ) : (
          <SkillsTab skills={loaded.skills} templateSlug={link?.slug ?? null} />
        )}
        {confirm === "replaceKey" ? (
          <div role="group" aria-label={t("agentEditor.dev.sshReplace")} className="agent-editor__confirm">
            <p>{t("agentEditor.dev.sshReplaceWarn")}</p>
            <Actions align="start">
              <Button onClick={closeConfirm}>{t("common.cancel")}</Button>
              <Button
                variant="danger"
                disabled={working}
                onClick={() =>
                  void act(async () => {
                    const key = await api.replaceAgentSshKey(props.agentId);
                    if (isPlainObject(key)) setLoaded((current) => (current ? { ...current, ssh: { exists: true, public_key: String(key.public_key ?? ""), fingerprint: String(key.fingerprint ?? "") } } : current));
                    setConfirm(null);
                  }, t("agentEditor.dev.sshFailed"))
                }
              >
                {t("agentEditor.dev.sshReplaceConfirm")}
              </Button>
            </Actions>
          </div>
        ) : null}
        {confirm === "delete" ? (
          <div role="group" aria-label={t("agentEditor.delete.link")} className="agent-editor__confirm">
            <p><strong>{t("agentEditor.delete.warning")}</strong></p>
            <p>{t("agentEditor.delete.consequences")}</p>
            <p>{t("agentEditor.delete.chats")}</p>
            <Select label={t("agentEditor.delete.transfer")} value={heir} onChange={(event) => setHeir(event.target.value)}>
              {props.agents.filter((agent) => agent.id !== props.agentId).map((agent) => (
                <option key={agent.id} value={agent.id}>{agent.name}</option>
              ))}
            </Select>
            <Actions align="start">
              <Button onClick={closeConfirm}>{t("common.cancel")}</Button>
              <Button
                variant="danger"
                disabled={working || heir === ""}
                onClick={() =>
                  void act(async () => {
                    await api.deleteAgent(props.agentId, heir);
                    props.onDeleted(props.agentId);
                  }, t("agentEditor.delete.failed"))
                }
              >
                {t("agentEditor.delete.confirm")}
              </Button>
            </Actions>
          </div>
        ) : null}
        {confirm === "unlink" && link ? (
          <div role="group" aria-label={t("agentEditor.unlink.title", { template: link.name })} className="agent-editor__confirm">
            <p><strong>{t("agentEditor.unlink.title", { template: link.name })}</strong></p>
            {dirty ? <p>{t("agentEditor.unlink.unsaved")}</p> : null}
            <p>{t("agentEditor.unlink.keeps")}</p>
            <p>{t("agentEditor.unlink.loses")}</p>
            <p>{t("agentEditor.unlink.irreversible", { name: base.name })}</p>
            <Actions align="start">
              <Button onClick={closeConfirm}>{t("agentEditor.unlink.keep")}</Button>
              <Button
                variant="danger"
                disabled={working}
                onClick={() =>
                  void act(async () => {
                    await api.unlinkTemplate(props.agentId);
                    setConfirm(null);
                    props.onChanged();
                    await load();
                  }, t("agentEditor.unlink.failed"))
                }
              >
                {working ? t("agentEditor.unlink.working") : t("agentEditor.unlink.confirm")}
              </Button>
            </Actions>
          </div>
        ) : null}
        {actionError ? <p className="tpl-error" role="alert">{actionError}</p> : null}
      </>
    );
  }

  const footer =
    loaded && !loadError && confirm !== "discard" ? (
      <Actions align="between">
        <span className="agent-editor__more">
          {!isNew && !isDefault ? (
            <Button
              variant="quiet"
              disabled={working}
              onClick={() =>
                void act(async () => {
                  await api.updateAgent(props.agentId, { is_default: true });
                  setLoaded((current) => (current?.agent ? { ...current, agent: { ...current.agent, is_default: true } } : current));
                  props.onChanged();
                }, t("agentEditor.defaultFailed"))
              }
            >
              {t("agentEditor.makeDefault")}
            </Button>
          ) : null}
          {!isNew && !isDefault ? (
            <Button
              variant="quiet"
              onClick={() => {
                const others = props.agents.filter((agent) => agent.id !== props.agentId) as (Agent & Record<string, unknown>)[];
                setHeir((others.find((agent) => agent.is_default === true) ?? others.find((agent) => agent.is_operator_home === true) ?? others[0])?.id ?? "");
                openConfirm("delete");
              }}
            >
              {t("agentEditor.delete.link")}
            </Button>
          ) : null}
          {link ? <Button variant="quiet" onClick={() => openConfirm("unlink")}>{t("agentEditor.unlink.link", { template: link.name })}</Button> : null}
        </span>
        {tab === "agent" ? (
          <span>
            {problem ? <span className="tpl-error" role="alert">{t(PROBLEM_TEXT[problem])} </span> : null}
            {saveError ? <span className="tpl-error" role="alert">{saveError} </span> : null}
            <Button variant="primary" busy={saving} disabled={saving} onClick={() => void save()}>
              {isNew ? t("agentEditor.create") : t("agentEditor.save")}
            </Button>
          </span>
        ) : null}
      </Actions>
    ) : null;

  return (
    <Dialog title={title} closeLabel={t("common.close")} size="large" className="agent-editor" onClose={close} closeOnBackdrop={false} footer={footer}>
      {props.onBack ? (
        <Button variant="quiet" icon={IconBack} className="tpl-back" onClick={props.onBack}>
          {t("templates.flow.back", { name: t("templates.flow.title") })}
        </Button>
      ) : null}
      {content}
    </Dialog>
  );
}

interface AgentTabProps {
  draft: AgentDraft;
  set: (patch: Partial<AgentDraft>) => void;
  isNew: boolean;
  link: Link | null;
  personal: boolean;
  answers: Answers;
  setAnswers: (answers: Answers) => void;
  business: { state: string; message?: string; warnings?: string[]; errors?: Record<string, string> };
  onSaveBusiness: () => void;
  advanced: boolean;
  setAdvanced: (open: boolean) => void;
  problem: SaveProblem | null;
  canonicals: string[];
  providers: ModelProvider[];
  skills: Skill[];
  ssh: Loaded["ssh"] | undefined;
  sshActions: { generate: () => void; replace: () => void; copy: (text: string) => void; copied: boolean };
  onConfirmSkill: (name: string) => void;
}

function AgentTab(props: AgentTabProps) {
  const t = useTranslate();
  const { draft, set, link } = props;
  const full = !link && draft.system_prompt.trim() !== "";
  const chosen = new Set(draft.always.map((skill) => skill.name));
  const addable = props.skills.filter((skill) => skill.locked && skill.source !== "template" && !skill.name.startsWith("tpl-") && !chosen.has(skill.name));
  const group = (titleKey: string, children: ReactNode) => (
    <fieldset className="agent-editor__group">
      <legend>{t(titleKey)}</legend>
      {children}
    </fieldset>
  );
  return (
    <div className="agent-editor__agent">
      <TextField label={t("agentEditor.form.name")} placeholder={t("agentEditor.form.nameExample")} value={draft.name} invalid={props.problem === "name"} onChange={(event) => set({ name: event.target.value })} />
      <AvatarPicker value={draft.avatar} name={draft.name} onChange={(avatar) => set({ avatar })} />
      <TextArea label={t("agentEditor.form.purpose")} hint={t("agentEditor.form.purposeHint")} placeholder={t("agentEditor.form.purposePlaceholder")} maxLength={PURPOSE_MAX} rows={3} value={draft.purpose} onChange={(event) => set({ purpose: event.target.value })} />
      {link ? (
        <section className="agent-editor__business">
          <h4>{t(props.personal ? "templates.personal.preference" : "agentEditor.business.title")}</h4>
          <p>{t("agentEditor.business.hint")}</p>
          {link.fillins.map((question) => (
            <QuestionField key={question.key} question={question} answer={props.answers[question.key]} error={props.business.errors?.[question.key] ?? null} onChange={(answer) => props.setAnswers({ ...props.answers, [question.key]: answer })} />
          ))}
          <Button disabled={props.business.state === "saving"} onClick={props.onSaveBusiness}>
            {props.business.state === "saving" ? t("agentEditor.business.saving") : t(props.personal ? "templates.personal.save" : "agentEditor.business.save")}
          </Button>
          {props.business.state === "saved" ? <p role="status">{t("agentEditor.business.saved")}</p> : null}
          {props.business.warnings?.map((warning) => <p key={warning}>{warning}</p>)}
          {props.business.message ? <p className="tpl-error" role="alert">{props.business.message}</p> : null}
          <TextArea label={t("agentEditor.instructions.title")} hint={t("agentEditor.instructions.hint", { name: draft.name })} placeholder={t("agentEditor.form.instructionsExample")} rows={4} value={draft.system_prompt} onChange={(event) => set({ system_prompt: event.target.value })} />
        </section>
      ) : null}
      <Button variant="quiet" icon={props.advanced ? IconChevronDown : IconChevronRight} aria-expanded={props.advanced} className="agent-editor__advanced-toggle" onClick={() => props.setAdvanced(!props.advanced)}>
        {t("agentEditor.advanced.title")}
      </Button>
      <p className="agent-editor__advanced-line">
        {t(full ? "agentEditor.advanced.lineFull" : "agentEditor.advanced.line")}
        {full ? <span className="tpl-card__tag"> {t("agentEditor.full.tag")}</span> : null}
      </p>
      {props.advanced ? (
        <div className="agent-editor__advanced">
          {group(
            "agentEditor.group.models",
            <>
              <ModelPicker label={t("agentEditor.models.priority")} entries={draft.models} onChange={(models) => set({ models })} canonicals={props.canonicals} providers={props.providers} />
              <Select label={t("agentEditor.thinking.label")} value={draft.thinking} onChange={(event) => set({ thinking: event.target.value as Thinking })}>
                {THINKING_VALUES.map((value) => <option key={value} value={value}>{t(thinkingLabelKey(value))}</option>)}
              </Select>
            </>,
          )}
          {group("agentEditor.group.work", <HeartbeatFields draft={draft.heartbeat} onChange={(heartbeat) => set({ heartbeat })} quietInvalid={props.problem === "quietHours"} />)}
          {group(
            "agentEditor.group.coordination",
            <>
              <TextField label={t("agentEditor.coord.limit")} hint={props.problem === "limit" ? t("agentEditor.check.limit") : t("agentEditor.coord.limitHint")} invalid={props.problem === "limit"} inputMode="numeric" placeholder="4" value={draft.limit} onChange={(event) => set({ limit: event.target.value })} />
              <Switch label={t("agentEditor.coord.cos")} hint={t("agentEditor.coord.brains")} checked={draft.cos} onCheckedChange={(cos) => set({ cos })} />
              {draft.cos ? (
                <>
                  <p>{t("agentEditor.coord.fastHint")}</p>
                  <ModelPicker label={t("agentEditor.coord.fast")} entries={draft.fast} onChange={(fast) => set({ fast })} canonicals={props.canonicals} providers={props.providers} perEntryThinking />
                  <p>{t("agentEditor.coord.orchestratorHint")}</p>
                  <ModelPicker label={t("agentEditor.coord.orchestrator")} entries={draft.orchestrator} onChange={(orchestrator) => set({ orchestrator })} canonicals={props.canonicals} providers={props.providers} perEntryThinking />
                </>
              ) : null}
            </>,
          )}
          {group(
            "agentEditor.group.dev",
            <>
              <TextField label={t("agentEditor.dev.gitName")} invalid={props.problem === "git"} value={draft.git_name} onChange={(event) => set({ git_name: event.target.value })} />
              <TextField label={t("agentEditor.dev.gitEmail")} type="email" invalid={props.problem === "git"} value={draft.git_email} onChange={(event) => set({ git_email: event.target.value })} />
              {props.problem === "git" ? <p className="tpl-error" role="alert">{t("agentEditor.check.git")}</p> : gitHalfSet(draft) ? <p>{t("agentEditor.dev.gitBoth")}</p> : null}
              <Select label={t("agentEditor.dev.backend")} hint={t("agentEditor.dev.backendHint")} value={draft.execution_backend} onChange={(event) => set({ execution_backend: event.target.value as AgentDraft["execution_backend"] })}>
                <option value="">{t("agentEditor.dev.backendDefault")}</option>
                <option value="local">{t("agentEditor.dev.backendLocal")}</option>
                <option value="container">{t("agentEditor.dev.backendContainer")}</option>
              </Select>
              {props.ssh !== undefined ? (
                <div className="agent-editor__ssh">
                  <h5>{t("agentEditor.dev.sshTitle")}</h5>
                  <p>{t("agentEditor.dev.sshHint")}</p>
                  {props.ssh?.exists && props.ssh.public_key ? (
                    <>
                      <p>{t("agentEditor.dev.sshFingerprint", { fingerprint: props.ssh.fingerprint })}</p>
                      <TextArea label={t("agentEditor.dev.sshPublic")} readOnly rows={2} value={props.ssh.public_key} onFocus={(event) => event.currentTarget.select()} />
                      <Actions align="start">
                        <Button size="small" onClick={() => props.sshActions.copy(props.ssh!.public_key)}>{props.sshActions.copied ? t("agentEditor.dev.sshCopied") : t("agentEditor.dev.sshCopy")}</Button>
                        <Button size="small" variant="quiet" onClick={props.sshActions.replace}>{t("agentEditor.dev.sshReplace")}</Button>
                      </Actions>
                    </>
                  ) : props.ssh?.exists ? (
                    <p>{t("agentEditor.dev.sshUnreadable")}</p>
                  ) : (
                    <Button size="small" onClick={props.sshActions.generate}>{t("agentEditor.dev.sshGenerate")}</Button>
                  )}
                </div>
              ) : null}
            </>,
          )}
          {group(
            "agentEditor.group.appearance",
            <>
              <TextField label={t("agentEditor.look.description")} value={draft.description} onChange={(event) => set({ description: event.target.value })} />
              <TextField label={t("agentEditor.look.aliases")} hint={t("agentEditor.look.aliasesHint")} value={draft.aliases} onChange={(event) => set({ aliases: event.target.value })} />
              {link ? null : <TextArea label={t("agentEditor.full.title")} hint={t("agentEditor.full.hint")} rows={6} value={draft.system_prompt} onChange={(event) => set({ system_prompt: event.target.value })} />}
            </>,
          )}
          {props.isNew
            ? null
            : group(
                "agentEditor.group.reads",
                <>
                  <p>{t("agentEditor.reads.hint")}</p>
                  <ul className="agent-editor__skills">
                    {draft.always.map((skill) => (
                      <li key={skill.name}>
                        {skillShownName({ name: skill.name, title: props.skills.find((s) => s.name === skill.name)?.title }, link?.slug ?? null)}
                        {skill.from_template ? <span className="tpl-card__tag"> {t("agentEditor.reads.fromTemplate")}</span> : null}
                        {skill.state !== "loaded" ? <span> {t(`agentEditor.reads.state.${skill.state === "missing" || skill.state === "over_budget" || skill.state === "changed" ? skill.state : "unlocked"}`)}</span> : null}
                        {skill.state === "changed" ? <Button size="small" onClick={() => props.onConfirmSkill(skill.name)}>{t("agentEditor.reads.confirm")}</Button> : null}
                        <Button size="small" variant="quiet" onClick={() => set({ always: draft.always.filter((other) => other.name !== skill.name) })}>{t("agentEditor.models.remove")}</Button>
                      </li>
                    ))}
                  </ul>
                  <Select
                    label={t("agentEditor.reads.label")}
                    value=""
                    disabled={draft.always.length >= ALWAYS_SKILLS_MAX || addable.length === 0}
                    onChange={(event) => {
                      const name = event.target.value;
                      if (name && draft.always.length < ALWAYS_SKILLS_MAX) set({ always: [...draft.always, { name, state: "loaded", from_template: false }] });
                    }}
                  >
                    <option value="">{t("agentEditor.reads.add")}</option>
                    {addable.map((skill) => <option key={skill.name} value={skill.name}>{skillShownName(skill, link?.slug ?? null)}</option>)}
                  </Select>
                </>,
              )}
        </div>
      ) : null}
    </div>
  );
}

function SkillsTab({ skills, templateSlug }: { skills: Skill[]; templateSlug: string | null }) {
  const t = useTranslate();
  const groups = [
    { key: "templates.skills.fromTemplate", list: skills.filter((skill) => skill.source === "template") },
    { key: "templates.skills.yours", list: skills.filter((skill) => skill.source === "own") },
    { key: "templates.skills.included", list: skills.filter((skill) => skill.source === "starter") },
  ].filter((group) => group.list.length > 0);
  return (
    <div className="agent-skills">
      <p>{t("templates.skills.intro")}</p>
      {groups.length === 0 ? <p>{t("templates.skills.empty")}</p> : null}
      {groups.map((group) => (
        <section key={group.key}>
          <h4>{t(group.key)}</h4>
          <ul>
            {group.list.map((skill) => (
              <li key={skill.name}>
                <strong>{skillShownName(skill, templateSlug)}</strong> {skill.description}
              </li>
            ))}
          </ul>
        </section>
      ))}
    </div>
  );
}
