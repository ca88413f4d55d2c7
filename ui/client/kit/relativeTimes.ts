// Times on the settings screens of connected systems and accounts: how long ago
// something happened, clock times and the times of a log row. The catalog gives
// the words (each screen passes its own keys); these decide the numbers.
import type { TranslateFunction } from "../i18n/types";

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** The catalog keys of the three short forms; minutes and hours get {count}. */
export interface AgoWords {
  now: string;
  minutes: string;
  hours: string;
}

const pad = (value: number) => String(value).padStart(2, "0");

/** 24-hour hours and minutes, two digits each. */
export function clockTime(date: Date): string {
  return `${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

/** The short day and month ("3 Jan", "3 ene") in the given locale. */
export function dayAndMonth(date: Date, locale: string | undefined): string {
  return new Intl.DateTimeFormat(locale, { day: "numeric", month: "short" }).format(date);
}

function parsed(iso: string | null | undefined): Date | null {
  if (typeof iso !== "string" || iso === "") return null;
  const time = Date.parse(iso);
  return Number.isFinite(time) ? new Date(time) : null;
}

/**
 * "just now" under a minute, minutes under an hour, hours (rounded) under a day,
 * else the short day and month. A time ahead of the clock reads as just now; an
 * unreadable one gives "".
 */
export function agoTime(iso: string | null | undefined, now: number, words: AgoWords, t: TranslateFunction, locale: string | undefined): string {
  const date = parsed(iso);
  if (!date) return "";
  const elapsed = Math.max(0, now - date.getTime());
  if (elapsed < MINUTE) return t(words.now);
  if (elapsed < HOUR) return t(words.minutes, { count: Math.floor(elapsed / MINUTE) });
  if (elapsed < DAY) return t(words.hours, { count: Math.round(elapsed / HOUR) });
  return dayAndMonth(date, locale);
}

function sameDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** A log row's time: only the clock today, else the day and month, a comma and the clock; "—" when unreadable. */
export function logTime(iso: string | null | undefined, now: number, locale: string | undefined): string {
  const date = parsed(iso);
  if (!date) return "—";
  if (sameDay(date, new Date(now))) return clockTime(date);
  return `${dayAndMonth(date, locale)}, ${clockTime(date)}`;
}

/** Whether the time falls on the clock's day today (local time); false when unreadable. */
export function isToday(iso: string | null | undefined, now: number): boolean {
  const date = parsed(iso);
  return date !== null && sameDay(date, new Date(now));
}
