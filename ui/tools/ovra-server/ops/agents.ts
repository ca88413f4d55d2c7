import { createHash, randomBytes } from "node:crypto";
import type { Agent, DemoData } from "../demoData";
import { HttpFailure, isPlainObject, objectBody, ok, type Reply } from "../http";
import type { Call, Handler } from "../rest";
import { demoTemplates, isPersonalAssistant, type Template, type TemplateRoutineItem } from "./agentTemplates";
import { connectionHandlers } from "./connections";
import { aliasCanonicals } from "./people";

// The person's agents beyond the list: their settings, the template an agent follows with
// its answers, the routine, knowledge documents, skills and SSH key; the published
// templates with their estimates and creating an agent from one. In memory beside the
// demo account, started over with it.

const KNOWLEDGE_CAP = 10_000;
const WEEKDAYS = [0, 1, 2, 3, 4];

interface RoutineItem {
  id: string;
  title: string;
  prompt: string;
  enabled: boolean;
  when: { kind: string; at: string; days: number[] | null; cron: string };
  runs_per_month: number;
  paused_reason: string;
  time_override: boolean;
  template_at: string;
}

interface Link {
  slug: string;
  version: number;
  values: Record<string, unknown>;
  timezone: string;
}

interface AgentExtras {
  link: Link | null;
  routine: { template: RoutineItem[]; yours: RoutineItem[]; keeps_watch: { enabled: boolean; every_minutes: number } | null };
  docs: { slug: string; title: string; content: string; own: boolean }[];
  skills: { name: string; title: string; description: string; source: string; locked: boolean }[];
  ssh: { public_key: string; fingerprint: string } | null;
}

interface AgentsState {
  templates: Template[];
  extras: Map<string, AgentExtras>;
  nextId: number;
}

const states = new WeakMap<DemoData, AgentsState>();

function stateOf(call: Call): AgentsState {
  let state = states.get(call.store.data);
  if (!state) {
    state = { templates: demoTemplates(), extras: new Map(), nextId: 1 };
    states.set(call.store.data, state);
    const scout = call.store.data.agents.find((agent) => agent.id === "agent-scout");
    const planner = state.templates.find((template) => template.slug === "event-planner")!;
    if (scout) state.extras.set(scout.id, extrasFrom(planner, { city: "Guadalajara" }, "America/Mexico_City"));
  }
  return state;
}

function blankExtras(): AgentExtras {
  return {
    link: null,
    routine: { template: [], yours: [], keeps_watch: null },
    docs: [],
    skills: [
      { name: "summarize", title: "Summarize", description: "Sums up a long text.", source: "starter", locked: true },
      { name: "weekly-review", title: "Weekly review", description: "Looks back at the week.", source: "own", locked: true },
    ],
    ssh: null,
  };
}

function extrasOf(call: Call, agentId: string): AgentExtras {
  call.store.agent(agentId);
  const state = stateOf(call);
  let extras = state.extras.get(agentId);
  if (!extras) {
    extras = blankExtras();
    state.extras.set(agentId, extras);
  }
  return extras;
}

function templateOf(call: Call, slug: string): Template {
  const template = stateOf(call).templates.find((candidate) => candidate.slug === slug);
  if (!template) throw new HttpFailure(404, "No such template", "templates.not_found");
  return template;
}

/** The days (0 Monday … 6 Sunday) among outside input. */
function validDays(days: unknown[]): number[] {
  return days.filter((day): day is number => Number.isInteger(day) && (day as number) >= 0 && (day as number) <= 6);
}

function hoursDays(values: Record<string, unknown>): number[] {
  const answer = values.hours;
  if (isPlainObject(answer) && Array.isArray(answer.days)) return validDays(answer.days);
  return WEEKDAYS;
}

function cronDays(days: number[] | null): string {
  if (!days || days.length === 0) return "*";
  return [...new Set(days.map((day) => (day + 1) % 7))].sort((a, b) => a - b).join(",");
}

/** The cron line of a daily time ("HH:MM") on the given days. */
function cronAt(at: string, days: number[] | null): string {
  const [hour, minute] = at.split(":").map(Number);
  return `${minute} ${hour} * * ${cronDays(days)}`;
}

function runsOf(days: number[] | null, kind: string): number {
  const perWeek = days && days.length > 0 ? days.length : 7;
  return Math.round((perWeek * 30) / 7) * (kind === "hours" ? 8 : 1);
}

const NEED_TOOLKITS: Record<string, string[]> = { mailbox: ["gmail", "outlook"], calendar: ["googlecalendar", "outlook"], files: ["googledrive", "one_drive"] };

/** The need kinds the person's active sign-ins already meet. */
async function metKinds(call: Call): Promise<Set<string>> {
  const listed = await connectionHandlers.listConnections!(call);
  const rows = isPlainObject(listed.body) && Array.isArray(listed.body.connections) ? listed.body.connections.filter(isPlainObject) : [];
  const active = new Set(rows.filter((row) => row.status === "active").map((row) => String(row.toolkit)));
  return new Set(Object.entries(NEED_TOOLKITS).filter(([, toolkits]) => toolkits.some((toolkit) => active.has(toolkit))).map(([kind]) => kind));
}

function templateItem(item: TemplateRoutineItem, values: Record<string, unknown>, template?: Template, met?: Set<string>): RoutineItem {
  const days = item.kind === "cron" ? null : hoursDays(values);
  return {
    id: item.id,
    title: item.title,
    prompt: item.prompt,
    enabled: true,
    when: { kind: item.kind, at: item.at, days, cron: item.cron ?? cronAt(item.at, days) },
    runs_per_month: item.kind === "cron" ? 4 : runsOf(days, item.kind),
    paused_reason: pausedFor(item, template, met),
    time_override: false,
    template_at: item.at,
  };
}

/** An item waits for the sign-in its need asks for, until one of that kind is active. */
function pausedFor(item: TemplateRoutineItem, template: Template | undefined, met: Set<string> | undefined): string {
  if (!item.need || !template) return "";
  const kind = template.needs.find((need) => need.key === item.need)?.kind ?? "";
  return met?.has(kind) ? "" : `needs:${kind}`;
}

function extrasFrom(template: Template, values: Record<string, unknown>, timezone: string, met?: Set<string>): AgentExtras {
  const extras = blankExtras();
  extras.link = { slug: template.slug, version: template.version, values, timezone };
  extras.routine.template = template.routine.map((item) => templateItem(item, values, template, met));
  extras.routine.keeps_watch = template.keeps_watch ? { enabled: true, every_minutes: template.keeps_watch.every_minutes } : null;
  extras.docs = template.docs.map((doc) => ({ ...doc, own: false }));
  extras.skills.unshift(...template.skills.map((skill) => ({ ...skill, source: "template", locked: true })));
  return extras;
}

function estimateOf(template: Template, values: Record<string, unknown>) {
  const routine = template.routine.map((item) => templateItem(item, values));
  const watchRuns = template.keeps_watch ? Math.round((16 * 60 * 30) / template.keeps_watch.every_minutes / 10) : 0;
  const runs = routine.reduce((sum, item) => sum + item.runs_per_month, 0) + watchRuns;
  const biggestItem = [...routine].sort((a, b) => b.runs_per_month - a.runs_per_month)[0];
  const biggest =
    watchRuns > (biggestItem?.runs_per_month ?? 0)
      ? { kind: "keeps_watch", title: "Keeps watch", runs: watchRuns }
      : biggestItem
        ? { kind: "task", title: biggestItem.title, runs: biggestItem.runs_per_month }
        : null;
  return {
    runs,
    own_key: false,
    metered: runs > 0,
    share_pct: runs > 0 ? Math.max(1, Math.round(runs / 40)) : null,
    biggest,
    routine: routine.map((item) => ({ title: item.title, when: item.when, runs_per_month: item.runs_per_month })),
    keeps_watch: template.keeps_watch ? { ...template.keeps_watch, days: hoursDays(values), runs_per_month: watchRuns } : null,
  };
}

function card(template: Template) {
  const estimate = estimateOf(template, {});
  return {
    slug: template.slug,
    name: template.name,
    tagline: template.tagline,
    label: template.label,
    language: template.language,
    type: template.type,
    author: template.author,
    routine_lines: estimate.routine.map((item) => ({ when: item.when, what: item.title })),
    needs: template.needs.map((need) => ({ key: need.key, label: need.label })),
    price: template.price,
    estimate,
  };
}

function page(template: Template) {
  const estimate = estimateOf(template, {});
  return {
    ...card(template),
    version: template.version,
    outcomes: template.outcomes,
    routine: estimate.routine,
    keeps_watch: estimate.keeps_watch,
    docs: template.docs.map((doc) => ({ title: doc.title })),
    skills: template.skills.map((skill) => ({ title: skill.title || skill.name, description: skill.description })),
    needs: template.needs,
    fillins: template.fillins,
    preview: template.preview,
    agent_name: template.agent_name,
  };
}

/** The answers a template takes: unknown keys dropped; a refusal names the questions left unanswered. */
function checkedValues(template: Template, raw: unknown): Record<string, unknown> {
  const values = isPlainObject(raw) ? raw : {};
  const kept: Record<string, unknown> = {};
  const errors: Record<string, string> = {};
  for (const question of template.fillins) {
    const value = values[question.key];
    const given = typeof value === "string" ? value.trim() !== "" : value !== undefined && value !== null;
    if (given) kept[question.key] = value;
    else if (question.required) errors[question.key] = "This one is needed.";
    if (question.kind === "choice" && given && !(question.choices ?? []).includes(String(value))) errors[question.key] = "Pick one of the choices.";
  }
  if (Object.keys(errors).length > 0) throw new FieldErrors(errors);
  return kept;
}

class FieldErrors extends Error {
  constructor(readonly errors: Record<string, string>) {
    super("Some answers need a look.");
  }
}

function withFieldErrors(handler: Handler): Handler {
  return async (call) => {
    try {
      return await handler(call);
    } catch (error) {
      if (error instanceof FieldErrors) return { status: 422, body: { detail: error.message, errors: error.errors } } satisfies Reply;
      throw error;
    }
  };
}

type Fields = Agent & Record<string, unknown>;

const AGENT_FIELDS = [
  "name", "description", "system_prompt", "purpose", "avatar", "models", "thinking", "execution_backend",
  "outcome_turn_max_hops", "git_name", "git_email", "voice_aliases", "cos_enabled", "fast_brain",
  "orchestrator_brain", "heartbeat", "provider_id", "model",
];

function applyFields(agent: Fields, body: Record<string, unknown>, call: Call): void {
  for (const key of AGENT_FIELDS) if (key in body) agent[key] = body[key];
  if (typeof agent.name !== "string" || agent.name.trim() === "") throw new HttpFailure(422, "An agent needs a name");
  agent.name = agent.name.trim();
  if (call.store.data.agents.some((other) => other !== agent && other.name.toLowerCase() === agent.name.toLowerCase())) {
    throw new HttpFailure(409, "You already have an agent with that name.", "agents.name_taken");
  }
  if (isPlainObject(body.heartbeat)) {
    const given = body.heartbeat;
    const every = Number(given.every_minutes);
    agent.heartbeat = {
      enabled: given.enabled === true,
      every_minutes: Number.isFinite(every) ? Math.min(1440, Math.max(15, Math.round(every / 15) * 15)) : 60,
      quiet_hours: isPlainObject(given.quiet_hours) ? given.quiet_hours : null,
      timezone: typeof given.timezone === "string" && given.timezone.trim() !== "" ? given.timezone.trim() : "UTC",
      prompt: typeof given.prompt === "string" ? given.prompt : "",
    };
  }
  if (Array.isArray(body.always_skills)) {
    agent.always_skills = body.always_skills
      .filter((name): name is string => typeof name === "string")
      .slice(0, 5)
      .map((name) => ({ name, state: "loaded", from_template: name.startsWith("tpl-") }));
  }
}

function newAgent(call: Call, body: Record<string, unknown>): Fields {
  const state = stateOf(call);
  const agent = { id: `agent-new-${state.nextId++}`, name: "", avatar: "", description: "", purpose: "", is_default: false } as Fields;
  applyFields(agent, body, call);
  call.store.data.agents.push(agent);
  return agent;
}

function agentReply(agent: Fields) {
  return { ...agent, always_skills: agent.always_skills ?? [], heartbeat: agent.heartbeat ?? null, is_operator_home: agent.id === "agent-ovra" };
}

function routineItem(call: Call): { list: RoutineItem[]; item: RoutineItem } {
  const routine = extrasOf(call, call.params.agent!).routine;
  for (const list of [routine.template, routine.yours]) {
    const item = list.find((candidate) => candidate.id === call.params.item);
    if (item) return { list, item };
  }
  throw new HttpFailure(404, "No such routine item");
}

function validTime(value: unknown): string {
  if (typeof value !== "string" || !/^([01]\d|2[0-3]):[0-5]\d$/.test(value)) throw new HttpFailure(422, "Use a time like 17:30.");
  return value;
}

function docOf(call: Call) {
  const doc = extrasOf(call, call.params.agent!).docs.find((candidate) => candidate.slug === call.params.doc);
  if (!doc) throw new HttpFailure(404, "No such document");
  return doc;
}

function docSize(title: string, content: string): number {
  return title.trim().length + 5 + content.trim().length;
}

function sshKey() {
  const material = randomBytes(32).toString("base64");
  const public_key = `ssh-ed25519 ${material} ovra-agent`;
  return { public_key, fingerprint: `SHA256:${createHash("sha256").update(material).digest("base64").replace(/=+$/, "")}` };
}

export const agentHandlers: Record<string, Handler> = {
  createAgent: (call) => ok(agentReply(newAgent(call, objectBody(call)))),
  updateAgent: (call) => {
    const agent = call.store.agent(call.params.agent!) as Fields;
    const body = objectBody(call);
    if (body.is_default === true) {
      for (const other of call.store.data.agents) other.is_default = other === agent;
      return ok(agentReply(agent));
    }
    if (Array.isArray(body.confirm_skills)) {
      const names = new Set(body.confirm_skills);
      const skills = (agent.always_skills ?? []) as { name: string; state: string }[];
      agent.always_skills = skills.map((skill) => (names.has(skill.name) ? { ...skill, state: "loaded" } : skill));
      return ok(agentReply(agent));
    }
    applyFields(agent, body, call);
    return ok(agentReply(agent));
  },
  deleteAgent: (call) => {
    const agent = call.store.agent(call.params.agent!);
    if (agent.is_default) throw new HttpFailure(409, "The default agent can't be deleted.");
    const heir = call.query.get("reassign_to");
    if (!heir || heir === agent.id) throw new HttpFailure(422, "Choose the agent that takes its conversations over.");
    call.store.agent(heir);
    for (const session of call.store.data.sessions) if (session.agent_id === agent.id) session.agent_id = heir;
    call.store.data.agents = call.store.data.agents.filter((candidate) => candidate !== agent);
    stateOf(call).extras.delete(agent.id);
    return ok({ deleted: agent.id, reassigned_to: heir });
  },
  getAgentTemplate: (call) => {
    const link = extrasOf(call, call.params.agent!).link;
    if (!link) return ok({ linked: false });
    const template = templateOf(call, link.slug);
    return ok({
      linked: true,
      template: { slug: template.slug, name: template.name, author: template.author, label: template.label, type: template.type },
      version: link.version,
      fillins: template.fillins,
      values: link.values,
      timezone: link.timezone,
    });
  },
  updateTemplateFillins: withFieldErrors((call) => {
    const extras = extrasOf(call, call.params.agent!);
    if (!extras.link) throw new HttpFailure(409, "This agent follows no template.");
    const body = objectBody(call);
    extras.link.values = checkedValues(templateOf(call, extras.link.slug), body.values);
    if (typeof body.timezone === "string" && body.timezone !== "") extras.link.timezone = body.timezone;
    return ok({ warning_messages: [] });
  }),
  unlinkTemplate: (call) => {
    const extras = extrasOf(call, call.params.agent!);
    extras.link = null;
    extras.skills = extras.skills.map((skill) => (skill.source === "template" ? { ...skill, source: "own" } : skill));
    return ok({ linked: false });
  },
  listAgentSkills: (call) => ok(extrasOf(call, call.params.agent!).skills),
  listCanonicalModels: (call) => ok({ canonicals: aliasCanonicals(call.store).map((canonical) => ({ canonical })) }),
  getAgentSshKey: (call) => {
    const ssh = extrasOf(call, call.params.agent!).ssh;
    return ok(ssh ? { exists: true, ...ssh } : { exists: false, public_key: "", fingerprint: "" });
  },
  generateAgentSshKey: (call) => {
    const extras = extrasOf(call, call.params.agent!);
    if (extras.ssh) throw new HttpFailure(409, "This agent already has a key.");
    extras.ssh = sshKey();
    return ok({ exists: true, ...extras.ssh });
  },
  replaceAgentSshKey: (call) => {
    const extras = extrasOf(call, call.params.agent!);
    extras.ssh = sshKey();
    return ok({ exists: true, ...extras.ssh });
  },
  getRoutine: (call) => {
    const extras = extrasOf(call, call.params.agent!);
    const link = extras.link;
    const estimate = link ? estimateOf(templateOf(call, link.slug), link.values) : { runs: 0, own_key: false, metered: false, share_pct: null, biggest: null };
    const all = [...extras.routine.template, ...extras.routine.yours];
    return ok({ ...extras.routine, estimate: { ...estimate, runs: all.reduce((sum, item) => sum + (item.enabled ? item.runs_per_month : 0), 0) } });
  },
  addRoutine: (call) => {
    const extras = extrasOf(call, call.params.agent!);
    const body = objectBody(call);
    const title = typeof body.title === "string" ? body.title.trim() : "";
    const prompt = typeof body.prompt === "string" ? body.prompt.trim() : "";
    if (!title || !prompt) throw new HttpFailure(422, "A routine needs a name and what to ask.");
    const at = validTime(body.at);
    const days = Array.isArray(body.days) ? validDays(body.days) : null;
    const item: RoutineItem = {
      id: `own-${stateOf(call).nextId++}`,
      title,
      prompt,
      enabled: true,
      when: { kind: "daily", at, days, cron: cronAt(at, days) },
      runs_per_month: runsOf(days, "daily"),
      paused_reason: "",
      time_override: false,
      template_at: "",
    };
    extras.routine.yours.push(item);
    return ok(item);
  },
  patchRoutine: (call) => {
    const { item, list } = routineItem(call);
    const own = list === extrasOf(call, call.params.agent!).routine.yours;
    const body = objectBody(call);
    if (typeof body.enabled === "boolean") {
      item.enabled = body.enabled;
      item.paused_reason = body.enabled ? (item.paused_reason === "off" ? "" : item.paused_reason) : "off";
    }
    if ("at" in body) {
      item.when.at = validTime(body.at);
      if (item.when.kind !== "cron") item.when.cron = cronAt(item.when.at, item.when.days);
      item.time_override = !own && item.when.at !== item.template_at;
    }
    if (own && typeof body.title === "string" && body.title.trim()) item.title = body.title.trim();
    if (own && typeof body.prompt === "string" && body.prompt.trim()) item.prompt = body.prompt.trim();
    if (own && typeof body.cron === "string") {
      const parts = body.cron.trim().split(/\s+/);
      if (parts.length !== 5) throw new HttpFailure(422, "That schedule isn't one we can read.");
      item.when.cron = parts.join(" ");
      item.when.at = `${parts[1]!.padStart(2, "0")}:${parts[0]!.padStart(2, "0")}`;
      item.when.days = parts[4] === "*" ? null : parts[4]!.split(",").map((day) => (Number(day) + 6) % 7).sort((a, b) => a - b);
      item.runs_per_month = runsOf(item.when.days, item.when.kind);
    }
    return ok(item);
  },
  deleteRoutine: (call) => {
    const { list, item } = routineItem(call);
    if (list !== extrasOf(call, call.params.agent!).routine.yours) throw new HttpFailure(409, "Template items can only be turned off.");
    list.splice(list.indexOf(item), 1);
    return ok({ deleted: item.id });
  },
  setKeepsWatch: (call) => {
    const extras = extrasOf(call, call.params.agent!);
    const body = objectBody(call);
    if (typeof body.enabled !== "boolean") throw new HttpFailure(422, '"enabled" must be true or false');
    extras.routine.keeps_watch = { every_minutes: extras.routine.keeps_watch?.every_minutes ?? 60, enabled: body.enabled };
    const agent = call.store.agent(call.params.agent!) as Fields;
    agent.heartbeat = { ...(isPlainObject(agent.heartbeat) ? agent.heartbeat : { every_minutes: 60, timezone: "UTC", prompt: "", quiet_hours: null }), enabled: body.enabled };
    return ok({ enabled: body.enabled });
  },
  listAgentDocs: (call) => {
    const docs = extrasOf(call, call.params.agent!).docs;
    const row = (doc: { slug: string; title: string }) => ({ slug: doc.slug, title: doc.title });
    return ok({ template: docs.filter((doc) => !doc.own).map(row), yours: docs.filter((doc) => doc.own).map(row) });
  },
  getAgentDoc: (call) => {
    const doc = docOf(call);
    return ok({ title: doc.title, content: doc.content });
  },
  createAgentDoc: (call) => {
    const extras = extrasOf(call, call.params.agent!);
    const body = objectBody(call);
    const title = typeof body.title === "string" ? body.title.trim() : "";
    const content = typeof body.content === "string" ? body.content.trim() : "";
    if (!title || !content) throw new HttpFailure(422, "A document needs a title and text.");
    if (docSize(title, content) > KNOWLEDGE_CAP) throw new HttpFailure(422, "That document is over the limit.");
    const base = title.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-|-$/g, "") || "doc";
    let slug = base;
    for (let n = 2; extras.docs.some((doc) => doc.slug === slug); n += 1) slug = `${base}-${n}`;
    extras.docs.push({ slug, title, content, own: true });
    return ok({ slug, title });
  },
  updateAgentDoc: (call) => {
    const doc = docOf(call);
    if (!doc.own) throw new HttpFailure(403, "Template documents can't be changed.");
    const body = objectBody(call);
    const content = typeof body.content === "string" ? body.content.trim() : "";
    if (!content) throw new HttpFailure(422, "A document needs text.");
    if (docSize(doc.title, content) > KNOWLEDGE_CAP) throw new HttpFailure(422, "That document is over the limit.");
    doc.content = content;
    return ok({ slug: doc.slug, title: doc.title });
  },
  deleteAgentDoc: (call) => {
    const doc = docOf(call);
    if (!doc.own) throw new HttpFailure(403, "Template documents can't be deleted.");
    const extras = extrasOf(call, call.params.agent!);
    extras.docs = extras.docs.filter((candidate) => candidate !== doc);
    return ok({ deleted: doc.slug });
  },
  listTemplates: (call) => ok(stateOf(call).templates.map(card)),
  getTemplate: (call) => ok(page(templateOf(call, call.params.template!))),
  estimateTemplate: withFieldErrors((call) => {
    const template = templateOf(call, call.params.template!);
    const body = objectBody(call);
    return ok(estimateOf(template, checkedValues(template, body.values)));
  }),
  createFromTemplate: withFieldErrors(async (call) => {
    const body = objectBody(call);
    const template = templateOf(call, typeof body.template === "string" ? body.template : "");
    if (isPersonalAssistant(template)) {
      if (body.version !== template.version) throw new HttpFailure(422, "That version is no longer available.", "templates.bad_version");
      if (template.price) throw new HttpFailure(402, "A priced assistant is bought elsewhere.");
    }
    const values = checkedValues(template, body.fillins);
    const name = typeof body.name === "string" ? body.name.trim() : "";
    if (call.store.data.agents.some((agent) => agent.name.toLowerCase() === name.toLowerCase())) {
      throw new HttpFailure(409, "You already have an agent with that name.", "templates.name_taken");
    }
    const timezone = typeof body.timezone === "string" && body.timezone !== "" ? body.timezone : "UTC";
    const agent = newAgent(call, { name, avatar: typeof body.avatar === "string" ? body.avatar : "", description: template.tagline, purpose: template.tagline });
    stateOf(call).extras.set(agent.id, extrasFrom(template, values, timezone, await metKinds(call)));
    return ok(agentReply(agent));
  }),
};
