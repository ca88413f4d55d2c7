import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { apiClient } from "../api/apiClient";
import type { Agent } from "../api/types";
import { signInGeneration } from "../api/signInGeneration";
import type { SignInProvider } from "../connect/pendingConnect";
import { useLocale } from "../i18n/useLocale";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, Dialog, IconBack, IconCheck, Select, TextField } from "../kit";
import { isPlainObject } from "../kit/isPlainObject";
import { refusalDetail } from "../kit/serverMessage";
import { defaultTimeZone, timeZoneGroups, timeZoneLabel } from "../kit/timeZones";
import { useRequestGuard } from "../kit/useRequestGuard";
import { createOutcome, fieldErrors, lookForCreated, PersonalChecks, carriedAnswers, type CheckState } from "./personalChecks";
import { AvatarPicker, ConnectButtons, EstimateLine, isConnectable, NeedConnection, QuestionField, RoutineLines, toolkitsFor } from "./pieces";
import {
  cardCost,
  firstRuns,
  formatPrice,
  galleryView,
  givenAnswers,
  initialAnswers,
  isPersonalAssistant,
  missingRequired,
  previewParts,
  readCard,
  readEstimate,
  readPage,
  readWhen,
  whenLabel,
  type Answers,
  type Estimate,
  type FirstRun,
  type TemplateCard,
  type TemplatePage,
} from "./templateRules";

/** The calls the dialog makes; the REST client by default, a recording one in tests. */
export interface TemplateApi {
  listTemplates: () => Promise<unknown>;
  getTemplate: (slug: string) => Promise<unknown>;
  estimateTemplate: (slug: string, body: Record<string, unknown>) => Promise<unknown>;
  createFromTemplate: (body: Record<string, unknown>) => Promise<unknown>;
  getMe: () => Promise<unknown>;
  listConnections: () => Promise<unknown>;
  getRoutine: (agentId: string) => Promise<unknown>;
  listAgents: () => Promise<unknown>;
}

export interface TemplateGalleryProps {
  api?: TemplateApi;
  agents: readonly Agent[];
  /** Shows only this template's page, for the agent that follows it. */
  pageOnly?: { slug: string; version: number | null; name: string };
  /** The blank agent, drawn in place of the gallery; its Back returns here. */
  renderBlank?: (back: () => void) => ReactNode;
  onCreated: (agent: Agent) => void;
  onWrite: (agentId: string) => void;
  onOpenSettings: (agentId: string) => void;
  onClose: () => void;
}

type View =
  | { name: "gallery" }
  | { name: "page"; page: TemplatePage }
  | { name: "setup"; page: TemplatePage }
  | { name: "ready"; agent: Agent; runs: FirstRun[] | null; timezone: string }
  | { name: "blank" };

const SHORT_DAYS = (t: (key: string) => string) => [0, 1, 2, 3, 4, 5, 6].map((day) => t(`templates.short.${day}`));

function languageName(language: string, locale: string | undefined): string {
  try {
    return new Intl.DisplayNames(locale ? [locale] : undefined, { type: "language" }).of(language) ?? language;
  } catch {
    return language;
  }
}

/** The "New agent" dialog: the gallery, a template's page, its setup and the ready view. */
export function TemplateGallery(props: TemplateGalleryProps) {
  const api = props.api ?? (apiClient as unknown as TemplateApi);
  const t = useTranslate();
  const [view, setView] = useState<View>({ name: "gallery" });
  const [pageFailed, setPageFailed] = useState(false);
  const [opening, setOpening] = useState(false);
  const begin = useRequestGuard();
  const createdOnce = useRef(false);
  // What the person typed in a setup survives going back to the template's page.
  const kept = useRef(new Map<string, KeptSetup>());

  const openPage = useCallback(
    async (slug: string) => {
      const current = begin();
      setOpening(true);
      setPageFailed(false);
      try {
        const page = readPage(await api.getTemplate(slug));
        if (!current()) return;
        if (!page) throw new Error("not a template");
        setView({ name: "page", page });
      } catch {
        if (current()) setPageFailed(true);
      } finally {
        if (current()) setOpening(false);
      }
    },
    [api, begin],
  );

  useEffect(() => {
    if (props.pageOnly) void openPage(props.pageOnly.slug);
  }, [props.pageOnly?.slug, openPage]);

  const created = (agent: Agent, timezone: string) => {
    if (!createdOnce.current) {
      createdOnce.current = true;
      props.onCreated(agent);
    }
    setView({ name: "ready", agent, runs: null, timezone });
    const current = begin();
    api.getRoutine(agent.id).then(
      (routine) => {
        if (!current()) return;
        const items = isPlainObject(routine) && Array.isArray(routine.template) ? routine.template.filter(isPlainObject) : [];
        const runs = firstRuns(
          items.map((item) => {
            const when = readWhen(item.when);
            return { title: String(item.title ?? ""), enabled: item.enabled !== false, paused: typeof item.paused_reason === "string" && item.paused_reason !== "", at: when.at, days: when.days, timezone };
          }),
          Date.now(),
        );
        setView({ name: "ready", agent, runs, timezone });
      },
      () => current() && setView({ name: "ready", agent, runs: [], timezone }),
    );
  };

  if (view.name === "blank" && props.renderBlank) return <>{props.renderBlank(() => setView({ name: "gallery" }))}</>;

  let body: ReactNode;
  let back: { label: string; onClick: () => void } | null = null;
  if (props.pageOnly) {
    body =
      view.name === "page" ? (
        <TemplatePageView page={view.page} followed={props.pageOnly} onUse={null} />
      ) : pageFailed ? (
        <Failure text={t("templates.flow.pageFailed")} onRetry={() => void openPage(props.pageOnly!.slug)} />
      ) : (
        <p>{t("common.loading")}</p>
      );
  } else if (view.name === "gallery") {
    body = (
      <>
        {pageFailed ? <p className="tpl-error" role="alert">{t("templates.flow.pageFailed")}</p> : null}
        <Gallery api={api} busy={opening} onOpen={(slug) => void openPage(slug)} onBlank={() => setView({ name: "blank" })} />
      </>
    );
  } else if (view.name === "page") {
    back = { label: t("templates.flow.back", { name: t("templates.flow.title") }), onClick: () => setView({ name: "gallery" }) };
    body = <TemplatePageView page={view.page} followed={null} onUse={() => setView({ name: "setup", page: view.page })} />;
  } else if (view.name === "setup") {
    body = (
      <TemplateSetup
        api={api}
        page={view.page}
        agents={props.agents}
        kept={kept.current}
        onBackToPage={(page) => setView({ name: "page", page })}
        onCreated={created}
        onClose={props.onClose}
      />
    );
  } else if (view.name === "ready") {
    body = <Ready view={view} onWrite={() => props.onWrite(view.agent.id)} onSettings={() => props.onOpenSettings(view.agent.id)} />;
  }

  return (
    <Dialog title={t("templates.flow.title")} closeLabel={t("templates.flow.close")} size="large" className="tpl-dialog" onClose={props.onClose}>
      {back ? (
        <Button variant="quiet" icon={IconBack} className="tpl-back" onClick={back.onClick}>
          {back.label}
        </Button>
      ) : null}
      {body}
    </Dialog>
  );
}

function Failure({ text, onRetry }: { text: string; onRetry: () => void }) {
  const t = useTranslate();
  return (
    <div className="tpl-failure" role="alert">
      <p>{text}</p>
      <Button onClick={onRetry}>{t("common.reload")}</Button>
    </div>
  );
}

function priceLabel(card: TemplateCard, locale: string | undefined, t: (key: string, values?: Record<string, string | number>) => string, form: "card" | "page"): string | null {
  if (card.price) {
    const amount = formatPrice(card.price, locale ?? "en-US");
    return form === "card" ? t("templates.card.priceMonthly", { amount }) : t("templates.page.monthly", { amount });
  }
  if (isPersonalAssistant(card)) return null;
  return form === "card" ? t("templates.card.priceIncluded") : t("templates.page.included");
}

function Gallery({ api, busy, onOpen, onBlank }: { api: TemplateApi; busy: boolean; onOpen: (slug: string) => void; onBlank: () => void }) {
  const t = useTranslate();
  const { locale, language } = useLocale();
  const [cards, setCards] = useState<TemplateCard[] | null>(null);
  const [failed, setFailed] = useState(false);
  const [search, setSearch] = useState("");
  const [showAll, setShowAll] = useState(false);
  const begin = useRequestGuard();
  const load = useCallback(() => {
    const current = begin();
    setFailed(false);
    api.listTemplates().then(
      (list) => current() && setCards(Array.isArray(list) ? list.map(readCard).filter((card): card is TemplateCard => card !== null) : []),
      () => current() && setFailed(true),
    );
  }, [api, begin]);
  useEffect(load, [load]);

  if (failed) return <Failure text={t("templates.flow.loadFailed")} onRetry={load} />;
  if (!cards) return <p>{t("common.loading")}</p>;
  const blankCard = (
    <Button variant="secondary" className="tpl-card tpl-card--blank" data-template="blank" onClick={onBlank}>
      <span className="tpl-card__name">{t("templates.gallery.blank.title")}</span>
      <span className="tpl-card__tagline">{t("templates.gallery.blank.line")}</span>
    </Button>
  );
  if (cards.length === 0) {
    return (
      <div className="tpl-gallery">
        <p>{t("templates.gallery.noTemplates")}</p>
        <Button variant="primary" onClick={onBlank}>{t("templates.gallery.blank.title")}</Button>
      </div>
    );
  }
  const { groups, hidden } = galleryView(cards, language, showAll, search);
  const own = languageName(language, locale);
  return (
    <div className="tpl-gallery">
      <p>{t("templates.gallery.intro")}</p>
      <TextField aria-label={t("templates.gallery.search")} placeholder={t("templates.gallery.search")} type="search" value={search} onChange={(event) => setSearch(event.target.value)} />
      {hidden > 0 ? (
        <p className="tpl-gallery__language">
          {t("templates.gallery.language", { language: own })}{" "}
          <Button size="small" variant="quiet" onClick={() => setShowAll(!showAll)}>
            {showAll ? t("templates.gallery.onlyLanguage", { language: own }) : t("templates.gallery.otherLanguages", { count: hidden })}
          </Button>
        </p>
      ) : null}
      {groups.length === 0 ? <p>{t("templates.gallery.empty")}</p> : null}
      {groups.map((group, index) => (
        <section key={group.author} className="tpl-gallery__group">
          <h3>{t("templates.gallery.from", { author: group.author })}</h3>
          <div className="tpl-gallery__cards">
            {group.cards.map((card) => (
              <Card key={card.slug} card={card} disabled={busy} onOpen={() => onOpen(card.slug)} />
            ))}
            {index === groups.length - 1 ? blankCard : null}
          </div>
        </section>
      ))}
      {groups.length === 0 ? blankCard : null}
    </div>
  );
}

function Card({ card, disabled, onOpen }: { card: TemplateCard; disabled: boolean; onOpen: () => void }) {
  const t = useTranslate();
  const { locale } = useLocale();
  const price = priceLabel(card, locale, t, "card");
  const cost = cardCost(card.estimate, t);
  return (
    <Button variant="secondary" className="tpl-card" data-template={card.slug} disabled={disabled} onClick={onOpen}>
      <span className="tpl-card__mark" aria-hidden="true">{Array.from(card.name)[0]?.toUpperCase()}</span>
      <span className="tpl-card__name">{card.name}</span>
      <span className="tpl-card__by">{t("templates.card.byVersion", { author: card.author.name, label: card.label })}</span>
      <span className="tpl-card__tagline">{card.tagline}</span>
      <span className="tpl-card__routine">
        {card.routine_lines.length === 0
          ? t("templates.card.noRoutine")
          : card.routine_lines.map((line) => `${whenLabel(line.when, t)}: ${line.what}`).join(" · ")}
      </span>
      <span className="tpl-card__tag">{t(card.type === "personal" ? "templates.tag.personal" : "templates.tag.team")}</span>
      <span className="tpl-card__needs">{card.needs.length === 0 ? t("templates.card.noNeeds") : card.needs.map((need) => need.label).join(", ")}</span>
      {price ? <span className="tpl-card__price">{price}</span> : null}
      {cost ? <span className="tpl-card__cost">{cost}</span> : null}
    </Button>
  );
}

function TemplatePageView({ page, followed, onUse }: { page: TemplatePage; followed: { slug: string; version: number | null; name: string } | null; onUse: (() => void) | null }) {
  const t = useTranslate();
  const { locale } = useLocale();
  if (followed && (followed.slug !== page.slug || followed.version !== page.version)) {
    return <p className="tpl-page__other">{t("templates.page.versionUnavailable")}</p>;
  }
  const price = priceLabel(page, locale, t, "page");
  const estimate = page.estimate;
  const personal = isPersonalAssistant(page);
  return (
    <article className="tpl-page" data-template-page={page.slug}>
      <header className="tpl-page__head">
        <div>
          <h3>{page.name}</h3>
          <p>{t("templates.page.by", { author: page.author.name, label: page.label })}</p>
          <p>{page.tagline}</p>
          <span className="tpl-card__tag">{t(page.type === "personal" ? "templates.tag.personal" : "templates.tag.team")}</span>
        </div>
        <div className="tpl-page__use">
          {followed ? (
            <p>{t("templates.page.followedBy", { name: followed.name })}</p>
          ) : (
            <>
              {price ? <p className="tpl-page__price">{price}</p> : null}
              {onUse ? <Button variant="primary" onClick={onUse}>{t("templates.page.use")}</Button> : null}
              {estimate?.own_key ? <p>{t("templates.page.noteOwnKey")}</p> : estimate?.share_pct != null ? <p>{t("templates.page.noteShare", { share: estimate.share_pct })}</p> : null}
            </>
          )}
        </div>
      </header>
      <section>
        <h4>{t("templates.page.does")}</h4>
        <ul>{page.outcomes.map((outcome) => <li key={outcome}>{outcome}</li>)}</ul>
      </section>
      <section>
        <h4>{t("templates.page.routine")}</h4>
        {page.routine.length === 0 && !page.keeps_watch ? (
          <p>{t("templates.page.noRoutine")}</p>
        ) : (
          <>
            <RoutineLines lines={page.routine} keepsWatch={page.keeps_watch} />
            <EstimateLine estimate={estimate} where="page" />
            <p>{t("templates.page.routineNote")}</p>
          </>
        )}
      </section>
      {page.docs.length > 0 ? (
        <section>
          <h4>{t("templates.page.knows")}</h4>
          <ul>{page.docs.map((doc) => <li key={doc.title}>{doc.title}</li>)}</ul>
        </section>
      ) : null}
      {page.skills.length > 0 ? (
        <section>
          <h4>{t("templates.page.can")}</h4>
          <ul>{page.skills.map((skill) => <li key={skill.title}><strong>{skill.title}</strong> {skill.description}</li>)}</ul>
        </section>
      ) : null}
      <section>
        <h4>{t("templates.page.needs")}</h4>
        {page.needs.length === 0 ? (
          <p>{t("templates.page.noNeeds")}</p>
        ) : (
          <>
            <ul>
              {page.needs.map((need) => (
                <li key={need.key}>
                  <strong>{need.label}</strong> · {t(need.required ? "templates.tag.required" : "templates.tag.optional")} — {need.why}
                </li>
              ))}
            </ul>
            <p>{t("templates.page.needsNote")}</p>
          </>
        )}
      </section>
      <section>
        <h4>{t("templates.page.yours")}</h4>
        <h5>{t("templates.page.keeps.title")}</h5>
        <ul>
          <li>{personal ? t("templates.personal.hint") : t("templates.page.keeps.1")}</li>
          <li>{t("templates.page.keeps.2")}</li>
        </ul>
        <h5>{t("templates.page.own.title")}</h5>
        <ul>
          <li>{personal ? t("templates.personal.instructions") : t("templates.page.own.1")}</li>
          <li>{t("templates.page.own.2")}</li>
          <li>{t("templates.page.own.3")}</li>
          <li>{t("templates.page.own.4")}</li>
        </ul>
      </section>
    </article>
  );
}

type Step = "business" | "connect" | "name";

interface KeptSetup {
  version: number | null;
  answers: Answers;
  timezone: string;
  name: string;
  avatar: string;
}

interface Connection {
  toolkit: string;
  active: boolean;
}

function readConnections(raw: unknown): Connection[] {
  const list = Array.isArray(raw) ? raw : isPlainObject(raw) && Array.isArray(raw.connections) ? raw.connections : [];
  return list.filter(isPlainObject).map((entry) => ({
    toolkit: String(entry.toolkit ?? entry.app ?? ""),
    active: entry.status === undefined ? entry.active !== false : entry.status === "active" || entry.status === "connected",
  }));
}

const PERSONAL_ISSUE_TEXT: Record<string, string> = {
  account: "templates.personal.account",
  access: "templates.personal.access",
  unavailable: "templates.personal.unavailable",
  updated: "templates.personal.updated",
  template: "templates.personal.template",
  changed: "templates.personal.changed",
  unverified: "templates.personal.unverified",
};

function TemplateSetup({
  api,
  page: firstPage,
  agents,
  kept,
  onBackToPage,
  onCreated,
  onClose,
}: {
  api: TemplateApi;
  page: TemplatePage;
  agents: readonly Agent[];
  kept: Map<string, KeptSetup>;
  onBackToPage: (page: TemplatePage) => void;
  onCreated: (agent: Agent, timezone: string) => void;
  onClose: () => void;
}) {
  const t = useTranslate();
  const { locale, language } = useLocale();
  const [page, setPage] = useState(firstPage);
  const personal = isPersonalAssistant(page);
  const [step, setStep] = useState<Step>("business");
  const earlier = kept.get(firstPage.slug);
  const resumed = earlier && earlier.version === firstPage.version ? earlier : null;
  const [answers, setAnswers] = useState<Answers>(() => resumed?.answers ?? initialAnswers(firstPage.fillins));
  const [timezone, setTimezone] = useState(() => resumed?.timezone ?? defaultTimeZone());
  const [errors, setErrors] = useState<Record<string, string>>({});
  const [checking, setChecking] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [estimate, setEstimate] = useState<Estimate | null>(null);
  const [connections, setConnections] = useState<Connection[] | null>(null);
  const [connectionsFailed, setConnectionsFailed] = useState(false);
  const [connecting, setConnecting] = useState<{ key: string; provider: SignInProvider } | null>(null);
  const [name, setName] = useState(resumed?.name ?? firstPage.agent_name);
  const [avatar, setAvatar] = useState(resumed?.avatar ?? "");
  useEffect(() => {
    kept.set(firstPage.slug, { version: page.version, answers, timezone, name, avatar });
  }, [kept, firstPage.slug, page.version, answers, timezone, name, avatar]);
  const [creating, setCreating] = useState(false);
  const [nameTaken, setNameTaken] = useState<string | null>(null);
  const [unknown, setUnknown] = useState<"personal" | "other" | null>(null);
  const [checkState, setCheckState] = useState<CheckState | null>(null);
  const checks = useRef<PersonalChecks | null>(null);
  const begin = useRequestGuard();
  const beginEstimate = useRequestGuard();
  const hasNeeds = page.needs.length > 0;
  const steps: Step[] = hasNeeds ? ["business", "connect", "name"] : ["business", "name"];

  useEffect(() => {
    if (!isPersonalAssistant(firstPage)) return;
    const checker = new PersonalChecks(api, firstPage, signInGeneration, setCheckState);
    checks.current = checker;
    void checker.open();
    return () => {
      checks.current = null;
    };
  }, [api, firstPage]);

  const loadConnections = useCallback(() => {
    const current = begin();
    setConnectionsFailed(false);
    api.listConnections().then(
      (raw) => current() && setConnections(readConnections(raw)),
      () => {
        if (!current()) return;
        setConnections([]);
        setConnectionsFailed(true);
      },
    );
  }, [api, begin]);

  const askEstimate = useCallback(
    async (given: Answers) => {
      const current = beginEstimate();
      const answer = readEstimate(await api.estimateTemplate(page.slug, { values: given, timezone }));
      if (current()) setEstimate(answer);
      return current();
    },
    [api, beginEstimate, page.slug, timezone],
  );

  const missing = missingRequired(page.fillins, answers);
  const blocked = personal && (!checks.current || !checks.current.ready());

  const next = async () => {
    setFailure(null);
    setErrors({});
    setChecking(true);
    try {
      if (personal && !(await checks.current?.check("next"))) return;
      try {
        if (!(await askEstimate(givenAnswers(answers)))) return;
      } catch (error) {
        const marked = fieldErrors(error);
        if (marked) setErrors(marked);
        else if (personal && createOutcome(error, true).kind === "unverified") await checks.current?.check("refresh");
        else setFailure(personal ? t("templates.setup.checkFailed") : refusalDetail(error, t("templates.setup.checkFailed")));
        return;
      }
      if (hasNeeds) {
        setStep("connect");
        loadConnections();
      } else setStep("name");
    } finally {
      setChecking(false);
    }
  };

  const toName = () => {
    setStep("name");
    if (!personal) void askEstimate(givenAnswers(answers)).catch(() => undefined);
  };

  const create = async () => {
    const trimmed = name.trim();
    setFailure(null);
    setNameTaken(null);
    setCreating(true);
    const known = new Set(agents.map((agent) => agent.id));
    try {
      if (personal && !(await checks.current?.check("create"))) return;
      const body: Record<string, unknown> = { template: page.slug, fillins: givenAnswers(answers), name: trimmed, avatar, timezone };
      if (personal) body.version = page.version;
      let agent: unknown;
      try {
        agent = await api.createFromTemplate(body);
      } catch (error) {
        const outcome = createOutcome(error, personal);
        switch (outcome.kind) {
          case "fields":
            setErrors(outcome.errors);
            setStep("business");
            return;
          case "badVersion":
            checks.current?.rejectVersion();
            await checks.current?.check("refresh");
            return;
          case "nameTaken":
            setNameTaken(trimmed);
            return;
          case "unverified":
            await checks.current?.check("refresh");
            return;
          case "failed":
            setFailure(outcome.message || t("templates.setup.name.failed"));
            return;
          case "unknown": {
            if (personal) {
              setUnknown("personal");
              return;
            }
            // The answer was lost: look before offering to try again, so a retry never makes a second agent.
            try {
              const made = await lookForCreated(() => api.listAgents(), known, trimmed);
              if (made) onCreated(made, timezone);
              else setFailure(t("templates.setup.name.failed"));
            } catch {
              setUnknown("other");
            }
            return;
          }
        }
      }
      if (isPlainObject(agent) && typeof agent.id === "string") onCreated(agent as Agent, timezone);
      else setUnknown(personal ? "personal" : "other");
    } finally {
      setCreating(false);
    }
  };

  const issue = checkState?.issue ?? null;
  const personalBar = personal ? (
    <div className="tpl-personal" role={issue ? "alert" : "status"}>
      {!checkState || checkState.checking ? <p>{t("templates.setup.checking")}</p> : issue ? <p>{t(PERSONAL_ISSUE_TEXT[issue]!)}</p> : null}
      {issue ? (
        <Actions align="start">
          <Button onClick={onClose}>{t("common.cancel")}</Button>
          {issue === "updated" && checkState?.newer ? (
            <Button
              variant="primary"
              onClick={() => {
                const newer = checkState.newer!;
                const carried = carriedAnswers(answers, page, newer);
                setPage(newer);
                setAnswers({ ...initialAnswers(newer.fillins), ...carried });
                setEstimate(null);
                setConnections(null);
                setStep("business");
                checks.current?.usePage(newer);
              }}
            >
              {t("templates.personal.newVersion")}
            </Button>
          ) : (
            <Button variant="primary" onClick={() => void checks.current?.check("refresh")}>{t("templates.personal.refresh")}</Button>
          )}
        </Actions>
      ) : null}
    </div>
  ) : null;

  if (unknown) {
    return (
      <div className="tpl-setup" role="alert">
        <p>{t(unknown === "personal" ? "templates.personal.unknown" : "templates.setup.name.unknown")}</p>
        <Actions>
          <Button onClick={onClose}>{t("common.close")}</Button>
        </Actions>
      </div>
    );
  }

  if (connecting) {
    const need = page.needs.find((candidate) => candidate.key === connecting.key)!;
    const done = () => {
      setConnecting(null);
      loadConnections();
    };
    return <NeedConnection kind={need.kind} label={need.label} provider={connecting.provider} required={need.required} onDone={done} onCancel={done} />;
  }

  const stepIndex = steps.indexOf(step);
  const previous = () => (stepIndex === 0 ? onBackToPage(page) : setStep(steps[stepIndex - 1]!));
  const previousLabel = stepIndex === 0 ? page.name : stepLabel(steps[stepIndex - 1]!, personal, t);
  const zones = timeZoneGroups(timezone);
  const shortDays = SHORT_DAYS(t);
  const connected = (kind: string) => connections?.some((connection) => connection.active && toolkitsFor(kind).includes(connection.toolkit)) ?? false;
  // Until the connections are read nothing is known to be missing.
  const missingNeeds = connections === null ? [] : page.needs.filter((need) => isConnectable(need.kind) && !connected(need.kind));
  const createLabel = personal && name.trim() === page.agent_name ? t("templates.personal.createDefault") : t("templates.setup.name.create", { name: name.trim() });

  return (
    <div className="tpl-setup" data-step={step}>
      <Button variant="quiet" icon={IconBack} className="tpl-back" onClick={previous}>
        {t("templates.flow.back", { name: previousLabel })}
      </Button>
      <nav className="tpl-steps" aria-label={t("templates.setup.steps")}>
        <span className="tpl-steps__template">
          {page.name} · {t("templates.card.byVersion", { author: page.author.name, label: page.label })}
        </span>
        <ol>
          {steps.map((candidate, index) => (
            <li key={candidate} className={index === stepIndex ? "is-current" : undefined} aria-current={index === stepIndex ? "step" : undefined}>
              {index < stepIndex ? <IconCheck size={14} aria-hidden="true" /> : null} {stepLabel(candidate, personal, t)}
            </li>
          ))}
        </ol>
      </nav>
      {personalBar}
      {step === "business" ? (
        <section className="tpl-setup__business">
          <p>{t(personal ? "templates.personal.intro" : "templates.setup.business.intro")}</p>
          {page.fillins.map((question) => (
            <QuestionField key={question.key} question={question} answer={answers[question.key]} error={errors[question.key] ?? null} onChange={(answer) => setAnswers({ ...answers, [question.key]: answer })} />
          ))}
          <Select label={t("templates.setup.business.timezone")} value={timezone} onChange={(event) => setTimezone(event.target.value)}>
            <optgroup label={t("templates.setup.business.mexico")}>
              {zones.mexico.map((zone) => <option key={zone} value={zone}>{timeZoneLabel(zone, locale ?? language)}</option>)}
            </optgroup>
            <optgroup label={t("templates.setup.business.otherZones")}>
              {zones.other.map((zone) => <option key={zone} value={zone}>{timeZoneLabel(zone, locale ?? language)}</option>)}
            </optgroup>
          </Select>
          {page.preview.length > 0 ? (
            <div className="tpl-preview" aria-label={t("templates.setup.preview.label")}>
              <h4>{t("templates.setup.preview.label")}</h4>
              {page.preview.map((message, index) => (
                <p key={index} className={`tpl-preview__message tpl-preview__message--${message.from === "agent" ? "agent" : "other"}`}>
                  {previewParts(message.text, page.fillins, answers, page.needs, shortDays).map((part, at) => (part.filled ? <mark key={at}>{part.text}</mark> : <span key={at}>{part.text}</span>))}
                </p>
              ))}
              <p className="tpl-preview__note">{t("templates.setup.preview.note")}</p>
            </div>
          ) : null}
          {failure ? <p className="tpl-error" role="alert">{failure}</p> : null}
          <Actions>
            <Button variant="primary" busy={checking} disabled={checking || missing.length > 0 || blocked} onClick={() => void next()}>
              {checking ? t("templates.setup.checking") : t(hasNeeds ? "templates.setup.business.next" : "templates.setup.connect.next")}
            </Button>
          </Actions>
        </section>
      ) : null}
      {step === "connect" ? (
        <section className="tpl-setup__connect">
          <p>{t("templates.setup.connect.intro")}</p>
          {connectionsFailed ? <p className="tpl-error" role="alert">{t("templates.setup.connect.failed")}</p> : null}
          <ul>
            {page.needs.map((need) => (
              <li key={need.key} data-need={need.key}>
                <strong>{need.label}</strong>{" "}
                {connected(need.kind) ? t("templates.setup.connect.connected") : t(need.required ? "templates.tag.required" : "templates.tag.optional")}
                <p>{need.why}</p>
                {need.kind === "record" ? (
                  <p>{t("templates.setup.connect.keepsIt", { label: need.label, name: name.trim() || page.agent_name })}</p>
                ) : !isConnectable(need.kind) ? (
                  <p>{t("templates.setup.connect.later")}</p>
                ) : connected(need.kind) ? null : (
                  <ConnectButtons disabled={connections === null} onConnect={(provider) => setConnecting({ key: need.key, provider })} />
                )}
              </li>
            ))}
          </ul>
          {missingNeeds.length > 0 ? <p>{t("templates.setup.connect.skipNotice", { labels: missingNeeds.map((need) => need.label).join(", ") })}</p> : null}
          <Actions>
            {missingNeeds.length > 0 ? <Button onClick={toName}>{t("templates.setup.connect.skip")}</Button> : null}
            <Button variant="primary" onClick={toName}>{t("templates.setup.connect.next")}</Button>
          </Actions>
        </section>
      ) : null}
      {step === "name" ? (
        <section className="tpl-setup__name">
          <AvatarPicker value={avatar} name={name} onChange={setAvatar} />
          <TextField
            label={t("templates.setup.name.label")}
            value={name}
            invalid={nameTaken !== null && nameTaken === name.trim()}
            hint={nameTaken !== null && nameTaken === name.trim() ? t("templates.personal.nameTaken") : undefined}
            onChange={(event) => setName(event.target.value)}
          />
          {personal ? (
            <dl className="tpl-review">
              <dt>{t("templates.personal.preferred")}</dt>
              <dd>{typeof answers.preferred_name === "string" && answers.preferred_name.trim() ? answers.preferred_name.trim() : t("templates.personal.skipped")}</dd>
              <dt>{t("templates.setup.business.timezone")}</dt>
              <dd>{timeZoneLabel(timezone, locale ?? language)}</dd>
              {checkState?.snapshot?.price ? (
                <>
                  <dt>{t("templates.personal.monthly")}</dt>
                  <dd>
                    {t("templates.page.monthly", { amount: formatPrice(checkState.snapshot.price, locale ?? "en-US") })} · {checkState.snapshot.price.currency}
                  </dd>
                  <dd>{t("templates.personal.paid")}</dd>
                </>
              ) : null}
            </dl>
          ) : null}
          <h4>{t("templates.setup.name.routine")}</h4>
          {estimate && (estimate.routine.length > 0 || estimate.keeps_watch) ? (
            <>
              <RoutineLines lines={estimate.routine} keepsWatch={estimate.keeps_watch} />
              <EstimateLine estimate={estimate} where="setup" />
            </>
          ) : page.routine.length === 0 ? (
            <p>{t("templates.setup.name.noRoutine")}</p>
          ) : (
            <RoutineLines lines={page.routine} keepsWatch={page.keeps_watch} />
          )}
          {failure ? <p className="tpl-error" role="alert">{failure}</p> : null}
          <Actions>
            {personal && (issue !== null || checkState?.snapshot?.price) ? (
              <Button variant="primary" onClick={() => void checks.current?.check("refresh")}>{t("templates.personal.refresh")}</Button>
            ) : (
              <Button variant="primary" busy={creating} disabled={creating || name.trim() === "" || nameTaken === name.trim() || blocked} onClick={() => void create()}>
                {creating ? t("templates.setup.name.creating") : createLabel}
              </Button>
            )}
          </Actions>
        </section>
      ) : null}
    </div>
  );
}

function stepLabel(step: Step, personal: boolean, t: (key: string) => string): string {
  if (step === "business") return t(personal ? "templates.personal.preference" : "templates.setup.step.business");
  return t(step === "connect" ? "templates.setup.step.connect" : "templates.setup.step.name");
}

function Ready({ view, onWrite, onSettings }: { view: Extract<View, { name: "ready" }>; onWrite: () => void; onSettings: () => void }) {
  const t = useTranslate();
  const { locale } = useLocale();
  const name = view.agent.name;
  const dateLabel = useMemo(() => new Intl.DateTimeFormat(locale, { weekday: "short", month: "short", day: "numeric", timeZone: "UTC" }), [locale]);
  return (
    <section className="tpl-ready" data-ready={view.agent.id}>
      <h3>{t("templates.setup.ready.title", { name })}</h3>
      {view.runs === null ? (
        <p>{t("common.loading")}</p>
      ) : view.runs.length === 0 ? (
        <p>{t("templates.setup.ready.none")}</p>
      ) : (
        <>
          <p>{t("templates.setup.ready.lead")}</p>
          <ul>
            {view.runs.map((run) => (
              <li key={`${run.title}:${run.inDays}`}>
                <strong>{run.inDays === 0 ? t("templates.setup.ready.today", { at: run.at }) : run.inDays === 1 ? t("templates.setup.ready.tomorrow", { at: run.at }) : t("templates.setup.ready.date", { date: dateLabel.format(Date.UTC(run.date.year, run.date.month - 1, run.date.day)), at: run.at })}</strong>{" "}
                {run.title}
              </li>
            ))}
          </ul>
        </>
      )}
      <Actions>
        <Button onClick={onSettings}>{t("templates.setup.ready.settings")}</Button>
        <Button variant="primary" onClick={onWrite}>{t("templates.setup.ready.write", { name })}</Button>
      </Actions>
    </section>
  );
}
