// What the agent editor decides: the draft of an agent's fields, whether it changed, the
// save's checks in their order, the body it sends, and the routine and knowledge rules.
import { isPlainObject } from "../kit/isPlainObject";
import { parseTimeOfDay } from "../kit/timeOfDay";
import { cronDayField, normalizeDays } from "../kit/weekdays";
import { heartbeatBody, heartbeatDraft, heartbeatProblem, type HeartbeatDraft } from "./heartbeat";
import { agentModels, isThinking, modelListBody, readModelList, type ModelEntry, type Thinking } from "./modelList";

export const PURPOSE_MAX = 2000;
export const ALWAYS_SKILLS_MAX = 5;
export const KNOWLEDGE_MAX = 10_000;
export const KNOWLEDGE_NEAR = 9_000;

export type Backend = "" | "local" | "container";

export interface AlwaysSkill {
  name: string;
  state: string;
  from_template: boolean;
}

export interface AgentDraft {
  name: string;
  description: string;
  system_prompt: string;
  purpose: string;
  avatar: string;
  models: ModelEntry[];
  thinking: Thinking;
  execution_backend: Backend;
  limit: string;
  git_name: string;
  git_email: string;
  aliases: string;
  always: AlwaysSkill[];
  cos: boolean;
  fast: ModelEntry[];
  orchestrator: ModelEntry[];
  heartbeat: HeartbeatDraft;
}

const str = (value: unknown) => (typeof value === "string" ? value : "");

export function readAlwaysSkills(raw: unknown): AlwaysSkill[] {
  if (!Array.isArray(raw)) return [];
  return raw.flatMap((entry) =>
    isPlainObject(entry) && typeof entry.name === "string" ? [{ name: entry.name, state: str(entry.state) || "loaded", from_template: entry.from_template === true }] : [],
  );
}

/** The draft of an agent as the server answered it; a blank agent when there is none. */
export function draftOf(agent: Record<string, unknown> | null): AgentDraft {
  const raw = agent ?? {};
  const backend = str(raw.execution_backend);
  const limit = raw.outcome_turn_max_hops;
  return {
    name: str(raw.name),
    description: str(raw.description),
    system_prompt: str(raw.system_prompt),
    purpose: str(raw.purpose),
    avatar: str(raw.avatar),
    models: agentModels(raw),
    thinking: isThinking(raw.thinking) ? raw.thinking : "",
    execution_backend: backend === "local" || backend === "container" ? backend : "",
    limit: typeof limit === "number" && Number.isFinite(limit) ? String(limit) : str(limit),
    git_name: str(raw.git_name),
    git_email: str(raw.git_email),
    aliases: Array.isArray(raw.voice_aliases) ? raw.voice_aliases.filter((a): a is string => typeof a === "string").join(", ") : "",
    always: readAlwaysSkills(raw.always_skills),
    cos: raw.cos_enabled === true,
    fast: readModelList(raw.fast_brain),
    orchestrator: readModelList(raw.orchestrator_brain),
    heartbeat: heartbeatDraft(raw.heartbeat),
  };
}

/** Whether anything in the draft differs from what was loaded. */
export function draftChanged(draft: AgentDraft, loaded: AgentDraft): boolean {
  return JSON.stringify(draft) !== JSON.stringify(loaded);
}

export type SaveProblem = "name" | "quietHours" | "limit" | "git";

/** Problems of fields inside "Advanced", which opens for them. */
export const ADVANCED_PROBLEMS: ReadonlySet<SaveProblem> = new Set(["quietHours", "limit", "git"]);

// Control and format characters, line and paragraph separators, and the angle brackets.
const GIT_FORBIDDEN = /[\p{Cc}\p{Cf}\u2028\u2029<>]/u;

export function gitNameValid(name: string): boolean {
  const trimmed = name.trim();
  return trimmed.length <= 100 && !GIT_FORBIDDEN.test(trimmed);
}

export function gitEmailValid(email: string): boolean {
  const trimmed = email.trim();
  if (trimmed === "") return true;
  return trimmed.length >= 3 && trimmed.length <= 254 && trimmed.split("@").length === 2 && !/\s/.test(trimmed) && !GIT_FORBIDDEN.test(trimmed);
}

/** Only one of the git name and e-mail is set: commits will not use them. */
export function gitHalfSet(draft: Pick<AgentDraft, "git_name" | "git_email">): boolean {
  return (draft.git_name.trim() === "") !== (draft.git_email.trim() === "");
}

export function limitValid(limit: string): boolean {
  const trimmed = limit.trim();
  return trimmed === "" || (/^\d+$/.test(trimmed) && Number(trimmed) <= 100);
}

/** The first thing that stops a save, in the order the person reads the form. */
export function saveProblem(draft: AgentDraft): SaveProblem | null {
  if (draft.name.trim() === "") return "name";
  if (heartbeatProblem(draft.heartbeat)) return "quietHours";
  if (!limitValid(draft.limit)) return "limit";
  if (!gitNameValid(draft.git_name) || !gitEmailValid(draft.git_email)) return "git";
  return null;
}

/** What a save sends; the older single provider and model fields are cleared. */
export function agentBody(draft: AgentDraft, existing: boolean): Record<string, unknown> {
  const limit = draft.limit.trim();
  const body: Record<string, unknown> = {
    name: draft.name.trim(),
    description: draft.description,
    system_prompt: draft.system_prompt,
    purpose: draft.purpose.trim(),
    avatar: draft.avatar,
    models: modelListBody(draft.models),
    thinking: draft.thinking,
    execution_backend: draft.execution_backend,
    outcome_turn_max_hops: limit === "" ? "" : Number(limit),
    git_name: draft.git_name.trim(),
    git_email: draft.git_email.trim(),
    voice_aliases: draft.aliases.split(",").map((alias) => alias.trim()).filter(Boolean),
    cos_enabled: draft.cos,
    fast_brain: modelListBody(draft.fast),
    orchestrator_brain: modelListBody(draft.orchestrator),
    heartbeat: heartbeatBody(draft.heartbeat),
    provider_id: "",
    model: "",
  };
  if (existing) body.always_skills = draft.always.map((skill) => skill.name);
  return body;
}

/** A cron line for a time and days: minute, hour, "* *" and the days ("*" for none). */
export function cronOf(at: string, days: readonly number[]): string | null {
  const minutes = parseTimeOfDay(at);
  if (minutes === null) return null;
  return `${minutes % 60} ${Math.floor(minutes / 60)} * * ${cronDayField(days)}`;
}

export interface RoutineWhen {
  kind: string;
  at: string;
  days: readonly number[] | null;
}

/** The time and days fields are shown for every item except "once" and cron items. */
export function showsSchedule(when: RoutineWhen): boolean {
  return when.kind !== "once" && when.kind !== "cron";
}

/**
 * What editing an own routine item sends: the name and prompt, and a cron only when the
 * time or days were shown and changed, so a custom schedule or an "hours" item is never
 * turned into a daily one by editing its name.
 */
export function routineEditBody(when: RoutineWhen, form: { title: string; prompt: string; at: string; days: readonly number[] }): Record<string, unknown> {
  const body: Record<string, unknown> = { title: form.title.trim(), prompt: form.prompt.trim() };
  if (!showsSchedule(when)) return body;
  const daysBefore = normalizeDays(when.days ?? []).join();
  const daysNow = normalizeDays(form.days).join();
  if (form.at !== when.at || daysBefore !== daysNow) {
    const cron = cronOf(form.at, form.days);
    if (cron) body.cron = cron;
  }
  return body;
}

/** A skill's shown name: its title, else its name without "tpl-" and the template's slug, in words. */
export function skillShownName(skill: { name: string; title?: string }, templateSlug: string | null): string {
  if (skill.title) return skill.title;
  if (!skill.name.startsWith("tpl-")) return skill.name;
  let rest = skill.name.slice(4);
  if (templateSlug && rest.startsWith(`${templateSlug}-`)) rest = rest.slice(templateSlug.length + 1);
  const words = rest.replace(/[-_]+/g, " ").trim();
  return words.charAt(0).toUpperCase() + words.slice(1);
}

/** A document's size against the cap: the trimmed title, 5, and the trimmed text. */
export function knowledgeSize(title: string, text: string): number {
  return title.trim().length + 5 + text.trim().length;
}
