// The formatters every screen shares. Each variant keeps its screen's exact
// texts; the catalog gives the words, these decide the numbers.
import type { Language, TranslateFunction } from "../i18n/types";

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/**
 * A short relative time for a feed row: "now" under a minute, then minutes,
 * hours, days, weeks (under five), months (days / 30, under twelve) and years.
 * A time in the future (a clock that runs behind) reads "now".
 */
export function relativeTime(iso: string, now: number, t: TranslateFunction): string {
  const then = Date.parse(iso);
  if (!Number.isFinite(then)) return "";
  const elapsed = Math.max(0, now - then);
  if (elapsed < MINUTE) return t("shell.time.now");
  if (elapsed < HOUR) return t("shell.time.minutes", { count: Math.floor(elapsed / MINUTE) });
  if (elapsed < DAY) return t("shell.time.hours", { count: Math.floor(elapsed / HOUR) });
  const days = Math.floor(elapsed / DAY);
  if (days < 7) return t("shell.time.days", { count: days });
  if (days < 35) return t("shell.time.weeks", { count: Math.floor(days / 7) });
  const months = Math.floor(days / 30);
  if (months < 12) return t("shell.time.months", { count: months });
  return t("shell.time.years", { count: Math.floor(days / 365) });
}

/** A file's size on a download button: bytes under 1 KiB, whole KB under 1 MiB, else MB with one decimal. */
export function deliverableSize(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes < 0) return "";
  if (bytes < 1024) return `${Math.floor(bytes)} B`;
  if (bytes < 1024 * 1024) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

/** A token count for the header: as it is under 1,000, else one decimal and "K". */
export function tokenCount(count: number): string {
  if (count < 1000) return String(count);
  return `${(count / 1000).toFixed(1)}K`;
}

/** The text cut to `max` characters with "…" in place of what is left out. */
export function truncate(text: string, max: number): string {
  const chars = Array.from(text);
  if (chars.length <= max) return text;
  return `${chars.slice(0, max).join("")}…`;
}

/**
 * Spanish writes "e" for "y" before a word that sounds like "i": one that starts
 * with "i" or "hi", unless a vowel follows ("hielo", "yodo" keep "y"). Written
 * by hand because the browsers' list formatters disagree on this rule.
 */
function spanishAnd(next: string): string {
  const word = next.trimStart().toLocaleLowerCase("es");
  const plain = word.normalize("NFD").replace(/[\u0300-\u036f]/g, "");
  const sound = plain.startsWith("hi") ? plain.slice(2) : plain.startsWith("i") ? plain.slice(1) : null;
  if (sound === null) return "y";
  return /^[aeiou]/.test(sound) ? "y" : "e";
}

/** Names joined as a list: "a, b and c"; in Spanish the "y" becomes "e" where it must. */
export function joinList(items: readonly string[], language: Language): string {
  if (items.length === 0) return "";
  if (items.length === 1) return items[0]!;
  const rest = items.slice(0, -1).join(", ");
  const last = items[items.length - 1]!;
  const and = language === "es" ? spanishAnd(last) : "and";
  return `${rest} ${and} ${last}`;
}

/**
 * A process's exit code as a number when the reply says one: a whole number, or a text that
 * is one (some tools report it as text). Anything else is not known.
 */
export function exitCode(value: unknown): number | null {
  if (typeof value === "number") return Number.isInteger(value) ? value : null;
  if (typeof value === "string" && /^-?\d{1,10}$/.test(value.trim())) return Number(value.trim());
  return null;
}
