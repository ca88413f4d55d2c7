// What the template screens decide: reading templates from the server, which answers
// count as given, the "when" labels of routine lines, estimate and price texts, the
// sample messages with the answers filled in, the gallery's grouping and the first runs.
import type { TranslateFunction } from "../i18n/types";
import { isPlainObject } from "../kit/isPlainObject";
import { parseTimeOfDay } from "../kit/timeOfDay";
import { zonedParts } from "../kit/timeZones";
import { dayRangeText, isEveryDay, isWorkweek, normalizeDays, WEEK, type Weekday } from "../kit/weekdays";

export interface Question {
  key: string;
  label: string;
  kind: string;
  required: boolean;
  example: string;
  choices: string[];
}

export interface HoursAnswer {
  days: Weekday[];
  start: string;
  end: string;
}

export type Answer = string | HoursAnswer | null;
export type Answers = Record<string, Answer>;

export interface When {
  kind: string;
  at: string;
  days: Weekday[] | null;
  cron: string;
}

export interface Estimate {
  runs: number;
  own_key: boolean;
  metered: boolean;
  share_pct: number | null;
  biggest: { kind: string; title: string; runs: number } | null;
  routine: { title: string; when: When; runs_per_month: number }[];
  keeps_watch: { every_minutes: number; days: Weekday[]; runs_per_month: number } | null;
}

export interface Price {
  currency: string;
  monthly_minor: number;
}

export interface Need {
  key: string;
  label: string;
  kind: string;
  required: boolean;
  why: string;
}

export interface TemplateCard {
  slug: string;
  name: string;
  tagline: string;
  label: string;
  language: string;
  type: string;
  author: { name: string; kind: string };
  routine_lines: { when: When; what: string }[];
  needs: Need[];
  price: Price | null;
  estimate: Estimate | null;
}

export interface TemplatePage extends TemplateCard {
  version: number | null;
  outcomes: string[];
  routine: { title: string; when: When; runs_per_month: number }[];
  keeps_watch: { every_minutes: number; days: Weekday[]; runs_per_month: number } | null;
  docs: { title: string }[];
  skills: { title: string; description: string }[];
  fillins: Question[];
  preview: { from: string; text: string }[];
  agent_name: string;
}

const str = (value: unknown) => (typeof value === "string" ? value : "");
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);
const num = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

export function readWhen(raw: unknown): When {
  const when = isPlainObject(raw) ? raw : {};
  return { kind: str(when.kind), at: str(when.at), days: Array.isArray(when.days) ? normalizeDays(when.days) : null, cron: str(when.cron) };
}

/** A price counts only as a safe non-negative whole number of minor units in a three-letter currency. */
export function readPrice(raw: unknown): Price | null {
  if (!isPlainObject(raw)) return null;
  const minor = raw.monthly_minor;
  if (typeof minor !== "number" || !Number.isSafeInteger(minor) || minor < 0) return null;
  if (typeof raw.currency !== "string" || !/^[A-Z]{3}$/.test(raw.currency)) return null;
  return { currency: raw.currency, monthly_minor: minor };
}

export function readEstimate(raw: unknown): Estimate | null {
  if (!isPlainObject(raw)) return null;
  const biggest = isPlainObject(raw.biggest) ? { kind: str(raw.biggest.kind), title: str(raw.biggest.title), runs: num(raw.biggest.runs) } : null;
  const watch = isPlainObject(raw.keeps_watch) ? raw.keeps_watch : null;
  return {
    runs: num(raw.runs),
    own_key: raw.own_key === true,
    metered: raw.metered === true,
    share_pct: typeof raw.share_pct === "number" && Number.isFinite(raw.share_pct) ? raw.share_pct : null,
    biggest,
    routine: list(raw.routine).filter(isPlainObject).map((item) => ({ title: str(item.title), when: readWhen(item.when), runs_per_month: num(item.runs_per_month) })),
    keeps_watch: watch ? { every_minutes: num(watch.every_minutes), days: normalizeDays(watch.days), runs_per_month: num(watch.runs_per_month) } : null,
  };
}

export function readQuestion(raw: unknown): Question | null {
  if (!isPlainObject(raw) || typeof raw.key !== "string" || raw.key === "") return null;
  return { key: raw.key, label: str(raw.label) || raw.key, kind: str(raw.kind), required: raw.required === true, example: str(raw.example), choices: list(raw.choices).filter((c): c is string => typeof c === "string") };
}

function readNeed(raw: unknown): Need | null {
  if (!isPlainObject(raw) || typeof raw.key !== "string") return null;
  return { key: raw.key, label: str(raw.label) || raw.key, kind: str(raw.kind), required: raw.required === true, why: str(raw.why) };
}

export function readCard(raw: unknown): TemplateCard | null {
  if (!isPlainObject(raw) || typeof raw.slug !== "string" || raw.slug === "") return null;
  const author = isPlainObject(raw.author) ? raw.author : {};
  return {
    slug: raw.slug,
    name: str(raw.name) || raw.slug,
    tagline: str(raw.tagline),
    label: str(raw.label),
    language: str(raw.language),
    type: str(raw.type),
    author: { name: str(author.name), kind: str(author.kind) },
    routine_lines: list(raw.routine_lines).filter(isPlainObject).map((line) => ({ when: readWhen(line.when), what: str(line.what) })),
    needs: list(raw.needs).map(readNeed).filter((need): need is Need => need !== null),
    price: readPrice(raw.price),
    estimate: readEstimate(raw.estimate),
  };
}

export function readPage(raw: unknown): TemplatePage | null {
  const card = readCard(raw);
  if (!card || !isPlainObject(raw)) return null;
  const watch = isPlainObject(raw.keeps_watch) ? raw.keeps_watch : null;
  return {
    ...card,
    version: Number.isInteger(raw.version) ? (raw.version as number) : null,
    outcomes: list(raw.outcomes).filter((o): o is string => typeof o === "string"),
    routine: list(raw.routine).filter(isPlainObject).map((item) => ({ title: str(item.title), when: readWhen(item.when), runs_per_month: num(item.runs_per_month) })),
    keeps_watch: watch ? { every_minutes: num(watch.every_minutes), days: normalizeDays(watch.days), runs_per_month: num(watch.runs_per_month) } : null,
    docs: list(raw.docs).filter(isPlainObject).map((doc) => ({ title: str(doc.title) })),
    skills: list(raw.skills).filter(isPlainObject).map((skill) => ({ title: str(skill.title), description: str(skill.description) })),
    fillins: list(raw.fillins).map(readQuestion).filter((q): q is Question => q !== null),
    preview: list(raw.preview).filter(isPlainObject).map((message) => ({ from: str(message.from), text: str(message.text) })),
    agent_name: str(raw.agent_name),
  };
}

export function isPersonalAssistant(card: Pick<TemplateCard, "type" | "author" | "slug">): boolean {
  return card.type === "personal" && card.author.kind === "platform" && (card.slug === "personal-assistant" || card.slug === "asistente-personal");
}

export const DEFAULT_HOURS: HoursAnswer = { days: [0, 1, 2, 3, 4], start: "09:00", end: "18:00" };

export function isHours(answer: Answer | undefined): answer is HoursAnswer {
  return isPlainObject(answer) && Array.isArray((answer as HoursAnswer).days);
}

/** Hours with a day and both times; a text not empty after trimming; anything else not null. */
export function isGiven(answer: Answer | undefined): boolean {
  if (answer === undefined || answer === null) return false;
  if (isHours(answer)) return answer.days.length > 0 && answer.start !== "" && answer.end !== "";
  if (typeof answer === "string") return answer.trim() !== "";
  return true;
}

/** Only the given answers are sent. */
export function givenAnswers(answers: Answers): Answers {
  return Object.fromEntries(Object.entries(answers).filter(([, answer]) => isGiven(answer)));
}

/** The starting answers of a set of questions: hours default to Monday to Friday, nine to six. */
export function initialAnswers(questions: readonly Question[], values: Record<string, unknown> = {}): Answers {
  const answers: Answers = {};
  for (const question of questions) {
    const value = values[question.key];
    if (question.kind === "hours") {
      answers[question.key] = isPlainObject(value)
        ? { days: normalizeDays(value.days), start: str(value.start), end: str(value.end) }
        : { ...DEFAULT_HOURS, days: [...DEFAULT_HOURS.days] };
    } else answers[question.key] = typeof value === "string" ? value : typeof value === "number" ? String(value) : null;
  }
  return answers;
}

export function missingRequired(questions: readonly Question[], answers: Answers): string[] {
  return questions.filter((question) => question.required && !isGiven(answers[question.key])).map((question) => question.key);
}

/** The "when" label of a routine line. */
export function whenLabel(when: When, t: TranslateFunction): string {
  if (when.kind === "cron") return t("templates.when.cron");
  if (when.kind === "once") return t("templates.when.once");
  if (when.kind === "hours") return t("templates.when.hours");
  const days = when.days ?? [];
  if (isEveryDay(days)) return t("templates.when.daily");
  if (days.length === 1) return t(`templates.day.${days[0]}`);
  if (isWorkweek(days)) return t("templates.when.weekdays");
  return normalizeDays(days).map((day) => t(`templates.short.${day}`)).join(", ");
}

/** The days a line's week strip lights: none for cron and once lines, all when it has none. */
export function litDays(when: When): Weekday[] {
  if (when.kind === "cron" || when.kind === "once") return [];
  const days = normalizeDays(when.days ?? []);
  return days.length === 0 ? [...WEEK] : days;
}

/** A monthly price in the interface locale, with the currency's own fraction digits. */
export function formatPrice(price: Price, locale: string): string {
  const format = new Intl.NumberFormat(locale, { style: "currency", currency: price.currency });
  const digits = format.resolvedOptions().maximumFractionDigits ?? 2;
  return format.format(price.monthly_minor / 10 ** digits);
}

/** The card's cost line, or null when the estimate has no runs. */
export function cardCost(estimate: Estimate | null, t: TranslateFunction): string | null {
  if (!estimate || estimate.runs <= 0) return null;
  const values = { count: estimate.runs, runs: estimate.runs };
  if (estimate.own_key) return t("templates.card.costOwnKey", values);
  if (estimate.metered && estimate.share_pct !== null) return t("templates.card.costShare", { ...values, share: estimate.share_pct });
  return t("templates.card.cost", values);
}

/** The estimate's sentences, in order. */
export function estimateLines(estimate: Estimate, t: TranslateFunction): string[] {
  const values = { count: estimate.runs, runs: estimate.runs };
  if (estimate.own_key) return [t("templates.cost.runsEnd", values), t("templates.cost.ownKey")];
  if (!estimate.metered) return [t("templates.cost.runsEnd", values)];
  const lines = [
    estimate.share_pct !== null ? t("templates.cost.runsShare", { ...values, share: estimate.share_pct }) : t("templates.cost.runsTypical", values),
  ];
  if (estimate.biggest) {
    const title = estimate.biggest.kind === "keeps_watch" ? t("templates.cost.kind.keeps_watch") : estimate.biggest.title || t("templates.cost.kind.task");
    lines.push(t("templates.cost.biggest", { count: estimate.biggest.runs, runs: estimate.biggest.runs, title }));
  }
  return lines;
}

const PLACEHOLDER = /\{\{\s*(role:)?([a-z0-9_]+)\s*\}\}/g;

export type PreviewPart = { text: string; filled: boolean };

/** An answer as the sample messages show it: hours as day ranges and times, lists joined by ", ". */
export function answerText(question: Question, answer: Answer | undefined, shortDays: readonly string[]): string {
  if (!isGiven(answer)) return question.example;
  if (isHours(answer)) return `${dayRangeText(answer.days, shortDays)} ${answer.start}–${answer.end}`;
  const text = String(answer).trim();
  if (question.kind === "list") return text.split(/[\n,]/).map((item) => item.trim()).filter(Boolean).join(", ");
  return text;
}

/**
 * A sample message with its placeholders filled: "role:" ones with the need's label, the
 * others with the answer (or the question's example); unknown keys vanish.
 */
export function previewParts(text: string, questions: readonly Question[], answers: Answers, needs: readonly Need[], shortDays: readonly string[]): PreviewPart[] {
  const parts: PreviewPart[] = [];
  let last = 0;
  for (const match of text.matchAll(PLACEHOLDER)) {
    if (match.index! > last) parts.push({ text: text.slice(last, match.index), filled: false });
    last = match.index! + match[0].length;
    const key = match[2]!;
    if (match[1]) {
      const need = needs.find((candidate) => candidate.key === key);
      if (need) parts.push({ text: need.label, filled: true });
      continue;
    }
    const question = questions.find((candidate) => candidate.key === key);
    if (!question) continue;
    const filled = answerText(question, answers[key], shortDays);
    if (filled) parts.push({ text: filled, filled: true });
  }
  if (last < text.length) parts.push({ text: text.slice(last), filled: false });
  return parts;
}

/** The first subtag of a language tag, lower case ("es-MX" and "es_MX" are "es"). */
export function languageOf(tag: string): string {
  return tag.split(/[-_]/)[0]!.toLowerCase();
}

export interface GalleryGroup {
  author: string;
  cards: TemplateCard[];
}

/**
 * The gallery's cards: those in the interface language (all when none match, or when the
 * person asked for every language), filtered by the search, grouped by author with the
 * platform's authors last.
 */
export function galleryView(cards: readonly TemplateCard[], language: string, showAll: boolean, search: string) {
  const mine = cards.filter((card) => languageOf(card.language) === language);
  const hidden = mine.length === 0 ? 0 : cards.length - mine.length;
  const shown = mine.length === 0 || showAll ? [...cards] : mine;
  const needle = search.trim().toLocaleLowerCase();
  const matching = needle === "" ? shown : shown.filter((card) => `${card.name}\n${card.tagline}`.toLocaleLowerCase().includes(needle));
  const groups: GalleryGroup[] = [];
  for (const card of matching) {
    const group = groups.find((candidate) => candidate.author === card.author.name);
    if (group) group.cards.push(card);
    else groups.push({ author: card.author.name, cards: [card] });
  }
  const platform = (group: GalleryGroup) => group.cards.some((card) => card.author.kind === "platform");
  groups.sort((a, b) => Number(platform(a)) - Number(platform(b)));
  return { groups, hidden };
}

export interface FirstRun {
  title: string;
  /** Days from today in the item's zone (0 today, 1 tomorrow). */
  inDays: number;
  at: string;
  /** The calendar date in the item's zone, for the label. */
  date: { year: number; month: number; day: number };
}

export interface RunItem {
  title: string;
  enabled: boolean;
  paused: boolean;
  at: string;
  days: readonly number[] | null;
  timezone: string;
}

/**
 * The first three runs of a routine: for each enabled, unpaused item with a time, the first
 * of today and the next seven days (in the item's own zone) that is one of its days (any
 * day when it has none) and, today, still ahead.
 */
export function firstRuns(items: readonly RunItem[], now: number): FirstRun[] {
  const runs: FirstRun[] = [];
  for (const item of items) {
    if (!item.enabled || item.paused) continue;
    const minutes = parseTimeOfDay(item.at);
    if (minutes === null) continue;
    const today = zonedParts(now, item.timezone);
    const days = normalizeDays(item.days ?? []);
    for (let ahead = 0; ahead <= 7; ahead += 1) {
      const weekday = ((today.weekday + ahead) % 7) as Weekday;
      if (days.length > 0 && !days.includes(weekday)) continue;
      if (ahead === 0 && minutes <= today.minutes) continue;
      const date = new Date(Date.UTC(today.year, today.month - 1, today.day + ahead));
      runs.push({ title: item.title, inDays: ahead, at: item.at, date: { year: date.getUTCFullYear(), month: date.getUTCMonth() + 1, day: date.getUTCDate() } });
      break;
    }
  }
  return runs.sort((a, b) => a.inDays - b.inDays || a.at.localeCompare(b.at)).slice(0, 3);
}
