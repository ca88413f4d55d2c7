// The one weekday numbering of the whole client. Screens count days from Monday
// (0 = Monday … 6 = Sunday); cron and JavaScript's Date.getDay() count from Sunday
// (0 = Sunday … 6 = Saturday, cron also taking 7 for Sunday). Convert only here.

/** A day of the week as the screens count it: 0 = Monday … 6 = Sunday. */
export type Weekday = 0 | 1 | 2 | 3 | 4 | 5 | 6;

/** Monday to Sunday, in the screens' order. */
export const WEEK: readonly Weekday[] = [0, 1, 2, 3, 4, 5, 6];

/** Monday to Friday. */
export const WORKWEEK: readonly Weekday[] = [0, 1, 2, 3, 4];

export function isWeekday(value: unknown): value is Weekday {
  return typeof value === "number" && Number.isInteger(value) && value >= 0 && value <= 6;
}

/** The screens' day for a Sunday-based day (Date.getDay(), cron; cron's 7 is Sunday too). */
export function fromSundayBased(day: number): Weekday {
  return (((Math.trunc(day) % 7) + 6) % 7) as Weekday;
}

/** The Sunday-based day (Date.getDay(), cron) for one of the screens' days. */
export function toSundayBased(day: Weekday): number {
  return (day + 1) % 7;
}

/** The screens' day of a date on the computer's own clock. */
export function weekdayOfDate(date: Date): Weekday {
  return fromSundayBased(date.getDay());
}

/** Valid days from outside input, each once, Monday first. Anything else is dropped. */
export function normalizeDays(days: unknown): Weekday[] {
  if (!Array.isArray(days)) return [];
  return [...new Set(days.filter(isWeekday))].sort((a, b) => a - b);
}

/** A cron day-of-week field for the screens' days: mapped, each once, sorted; "*" for none. */
export function cronDayField(days: readonly number[]): string {
  const mapped = [...new Set(normalizeDays(days).map(toSundayBased))].sort((a, b) => a - b);
  return mapped.length === 0 ? "*" : mapped.join(",");
}

/** No days or all seven: the item runs every day. */
export function isEveryDay(days: readonly number[] | null | undefined): boolean {
  const set = normalizeDays(days ?? []);
  return set.length === 0 || set.length === 7;
}

/** Exactly Monday to Friday. */
export function isWorkweek(days: readonly number[] | null | undefined): boolean {
  const set = normalizeDays(days ?? []);
  return set.length === 5 && WORKWEEK.every((day) => set.includes(day));
}

/**
 * The days' names in the locale, Monday first: "long" (Monday), "short" (Mon)
 * or "narrow" (M). Taken from a fixed week (1 January 2024 was a Monday).
 */
export function weekdayNames(locale: string, width: "long" | "short" | "narrow"): string[] {
  const format = new Intl.DateTimeFormat(locale, { weekday: width, timeZone: "UTC" });
  return WEEK.map((day) => format.format(Date.UTC(2024, 0, 1 + day)));
}

/**
 * Runs of consecutive days, Monday first: [[0, 2], [4, 4]] for Monday to Wednesday
 * and Friday. The week does not wrap (Sunday and Monday are two runs).
 */
export function dayRuns(days: readonly number[]): Array<[Weekday, Weekday]> {
  const runs: Array<[Weekday, Weekday]> = [];
  for (const day of normalizeDays(days)) {
    const last = runs[runs.length - 1];
    if (last && last[1] === day - 1) last[1] = day;
    else runs.push([day, day]);
  }
  return runs;
}

/**
 * Days written with names: a run of three or more days as "first–last", shorter runs
 * day by day, all joined by ", " ("Lun–Mié, Vie").
 */
export function dayRangeText(days: readonly number[], names: readonly string[]): string {
  const parts: string[] = [];
  for (const [first, last] of dayRuns(days)) {
    if (last - first >= 2) parts.push(`${names[first]}–${names[last]}`);
    else for (let day = first; day <= last; day += 1) parts.push(names[day] ?? "");
  }
  return parts.join(", ");
}
