// Booking hours: per weekday a list of [from, to] times as "H:MM" texts. Times are
// compared as minutes through the client's one time-of-day reader, never as text.
import { joinList } from "../kit/format";
import { formatTimeOfDay, parseTimeOfDay } from "../kit/timeOfDay";
import { WEEK, type Weekday } from "../kit/weekdays";
import type { Language, TranslateFunction } from "../i18n/types";

export const DAY_KEYS = ["mon", "tue", "wed", "thu", "fri", "sat", "sun"] as const;
export type DayKey = (typeof DAY_KEYS)[number];
export type TimeRange = [string, string];
export type WeekHours = Record<DayKey, TimeRange[]>;

const LAST_MINUTE = 23 * 60 + 59;

export function emptyWeek(): WeekHours {
  return { mon: [], tue: [], wed: [], thu: [], fri: [], sat: [], sun: [] };
}

/** Monday to Friday, 09:00 to 18:00; the weekend not bookable. */
export function defaultWeek(): WeekHours {
  const week = emptyWeek();
  for (const day of DAY_KEYS.slice(0, 5)) week[day] = [["09:00", "18:00"]];
  return week;
}

/** Hours from outside input: unknown days and malformed ranges are dropped. */
export function readWeek(value: unknown): WeekHours {
  const week = emptyWeek();
  if (typeof value !== "object" || value === null) return week;
  for (const day of DAY_KEYS) {
    const ranges = (value as Record<string, unknown>)[day];
    if (!Array.isArray(ranges)) continue;
    week[day] = ranges
      .filter((range): range is [string, string] => Array.isArray(range) && typeof range[0] === "string" && typeof range[1] === "string")
      .map((range) => [range[0], range[1]]);
  }
  return week;
}

export type HoursProblem =
  | { kind: "missingTime"; day: DayKey }
  | { kind: "badRange"; day: DayKey; range: TimeRange }
  | { kind: "overlap"; day: DayKey; first: TimeRange; second: TimeRange }
  | { kind: "noHours" };

/**
 * The first thing wrong with the hours, in weekday order, or null when customers can
 * book them: both times of every range readable, each range ending after it starts,
 * no two ranges of a day overlapping, and at least one day with a range.
 */
export function checkHours(week: WeekHours): HoursProblem | null {
  let anyRange = false;
  for (const day of DAY_KEYS) {
    const ranges = week[day];
    const read: Array<{ range: TimeRange; from: number; to: number }> = [];
    for (const range of ranges) {
      const from = parseTimeOfDay(range[0].trim());
      const to = parseTimeOfDay(range[1].trim());
      if (from === null || to === null) return { kind: "missingTime", day };
      if (to <= from) return { kind: "badRange", day, range };
      read.push({ range, from, to });
    }
    read.sort((a, b) => a.from - b.from);
    for (let index = 1; index < read.length; index += 1) {
      if (read[index]!.from < read[index - 1]!.to) {
        return { kind: "overlap", day, first: read[index - 1]!.range, second: read[index]!.range };
      }
    }
    if (ranges.length > 0) anyRange = true;
  }
  return anyRange ? null : { kind: "noHours" };
}

/**
 * The range "+ Add hours" gives a day: from the day's last end to an hour later,
 * capped at 23:59, or 09:00 to 18:00 for a day without hours.
 */
export function nextRange(ranges: readonly TimeRange[]): TimeRange {
  const ends = ranges.map((range) => parseTimeOfDay(range[1].trim())).filter((end): end is number => end !== null);
  if (ends.length === 0) return ["09:00", "18:00"];
  const start = Math.max(...ends);
  return [formatTimeOfDay(start), formatTimeOfDay(Math.min(start + 60, LAST_MINUTE))];
}

/** A time as people read it: 24-hour in Spanish ("9:05"), 12-hour in English ("9:05 AM", 0:00 as "12:00 AM"). */
export function showTime(text: string, language: Language): string {
  const minutes = parseTimeOfDay(text.trim());
  if (minutes === null) return text;
  const hour = Math.floor(minutes / 60);
  const minute = String(minutes % 60).padStart(2, "0");
  if (language === "es") return `${hour}:${minute}`;
  return `${hour % 12 === 0 ? 12 : hour % 12}:${minute} ${hour < 12 ? "AM" : "PM"}`;
}

export function showRange(range: TimeRange, language: Language, t: TranslateFunction): string {
  return t("teamCalendar.day.range", { from: showTime(range[0], language), to: showTime(range[1], language) });
}

export function dayName(day: DayKey, width: "short" | "long", t: TranslateFunction): string {
  return t(`teamCalendar.day.${width}.${day}`);
}

/** The sentence the hours check shows for a problem. */
export function hoursProblemText(problem: HoursProblem, language: Language, t: TranslateFunction): string {
  switch (problem.kind) {
    case "noHours":
      return t("teamCalendar.problem.noHours");
    case "missingTime":
      return t("teamCalendar.problem.missingTime", { day: dayName(problem.day, "long", t) });
    case "badRange":
      return t("teamCalendar.problem.badRange", { day: dayName(problem.day, "long", t), range: showRange(problem.range, language, t) });
    case "overlap":
      return t("teamCalendar.problem.overlap", {
        day: dayName(problem.day, "long", t),
        a: showRange(problem.first, language, t),
        b: showRange(problem.second, language, t),
      });
  }
}

function sameRanges(a: readonly TimeRange[], b: readonly TimeRange[]): boolean {
  return a.length === b.length && a.every((range, index) => range[0] === b[index]![0] && range[1] === b[index]![1]);
}

/** Days written for a summary: three or more days in a row as "Mon–Fri", otherwise listed. */
function daysText(days: readonly Weekday[], language: Language, t: TranslateFunction): string {
  const names = days.map((day) => dayName(DAY_KEYS[day]!, "short", t));
  const inARow = days.every((day, index) => index === 0 || day === days[index - 1]! + 1);
  if (days.length >= 3 && inARow) return t("teamCalendar.day.range", { from: names[0]!, to: names[names.length - 1]! });
  return joinList(names, language);
}

/** "Mon–Fri 9:00 AM–6:00 PM, Sat 10:00 AM–2:00 PM": days with the same ranges grouped. */
export function hoursSummary(week: WeekHours, language: Language, t: TranslateFunction): string {
  const groups: Array<{ ranges: TimeRange[]; days: Weekday[] }> = [];
  for (const day of WEEK) {
    const ranges = week[DAY_KEYS[day]!];
    if (ranges.length === 0) continue;
    const group = groups.find((candidate) => sameRanges(candidate.ranges, ranges));
    if (group) group.days.push(day);
    else groups.push({ ranges, days: [day] });
  }
  return groups
    .map((group) =>
      t("teamCalendar.hours.group", {
        days: daysText(group.days, language, t),
        ranges: joinList(group.ranges.map((range) => showRange(range, language, t)), language),
      }),
    )
    .join(", ");
}

/** The one range every bookable day shares, when the simple editor can show the hours. */
export function sharedRange(week: WeekHours): TimeRange | null | undefined {
  const bookable = DAY_KEYS.map((day) => week[day]).filter((ranges) => ranges.length > 0);
  if (bookable.length === 0) return null;
  const first = bookable[0]![0]!;
  return bookable.every((ranges) => ranges.length === 1 && sameRanges(ranges, [first])) ? first : undefined;
}

/** Every day that has hours gets the first day's first range. */
export function sameEveryDay(week: WeekHours): WeekHours {
  const first = DAY_KEYS.map((day) => week[day]).find((ranges) => ranges.length > 0)?.[0];
  const result = emptyWeek();
  if (!first) return result;
  for (const day of DAY_KEYS) if (week[day].length > 0) result[day] = [[first[0], first[1]]];
  return result;
}
