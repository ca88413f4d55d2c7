// One person's booking rules: their defaults, reading them from a reply, and the
// choices each field offers.
import { browserTimeZone, timeZonePlace } from "../kit/timeZones";
import type { Language, TranslateFunction } from "../i18n/types";
import { defaultWeek, readWeek, type WeekHours } from "./hours";

export interface BookingRules {
  bookable_calendar_id: string | null;
  gap_min: number;
  min_notice_h: number;
  horizon_d: number;
  per_customer: number | null;
  change_window_h: number | null;
  timezone: string;
  hours: WeekHours;
  notify: boolean;
}

export const GAP_CHOICES: readonly number[] = [0, 5, 10, 15, 30, 45, 60, 90, 120];
export const NOTICE_CHOICES: readonly number[] = [0, 1, 2, 4, 12, 24, 48, 72, 168];
export const HORIZON_CHOICES: readonly number[] = [7, 14, 30, 60, 90, 180];
export const PER_CUSTOMER_CHOICES: readonly (number | null)[] = [1, 2, 3, null];
export const CHANGE_WINDOW_CHOICES: readonly (number | null)[] = [24, 48, 2, null];

/** The zones offered besides the rules' own and the computer's, with their Spanish names. */
export const FIXED_ZONES: ReadonlyArray<[string, string?]> = [
  ["America/Mexico_City", "la Ciudad de México"],
  ["America/Monterrey"],
  ["America/Cancun", "Cancún"],
  ["America/Tijuana"],
  ["America/Bogota", "Bogotá"],
  ["America/Lima"],
  ["America/Santiago"],
  ["America/Argentina/Buenos_Aires"],
  ["America/New_York", "Nueva York"],
  ["America/Chicago"],
  ["America/Los_Angeles", "Los Ángeles"],
  ["Europe/Madrid"],
  ["UTC"],
];

const ENGLISH_PLACES: Record<string, string> = { "America/Cancun": "Cancún", "America/Bogota": "Bogotá" };

/** A zone's place name: the fixed zones by their names, any other by its last segment. */
export function zoneName(zone: string, language: Language): string {
  const fixed = FIXED_ZONES.find(([name]) => name === zone);
  if (language === "es" && fixed?.[1]) return fixed[1];
  return ENGLISH_PLACES[zone] ?? timeZonePlace(zone, language);
}

/** The rules a person without any gets; the view's zone first, else the computer's, else UTC. */
export function defaultRules(serverZone: string | null, computerZone: () => string | null = browserTimeZone): BookingRules {
  return {
    bookable_calendar_id: null,
    gap_min: 15,
    min_notice_h: 24,
    horizon_d: 30,
    per_customer: 1,
    change_window_h: 24,
    timezone: serverZone || computerZone() || "UTC",
    hours: defaultWeek(),
    notify: true,
  };
}

function wholeNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isInteger(value) && value >= 0;
}

/** Rules from a reply, each missing or mistyped field taking its default. */
export function readRules(value: unknown, serverZone: string | null): BookingRules | null {
  if (typeof value !== "object" || value === null) return null;
  const raw = value as Record<string, unknown>;
  const base = defaultRules(serverZone);
  const orNull = (field: unknown, fallback: number | null) => (field === null ? null : wholeNumber(field) ? field : fallback);
  return {
    bookable_calendar_id: typeof raw.bookable_calendar_id === "string" ? raw.bookable_calendar_id : null,
    gap_min: wholeNumber(raw.gap_min) ? raw.gap_min : base.gap_min,
    min_notice_h: wholeNumber(raw.min_notice_h) ? raw.min_notice_h : base.min_notice_h,
    horizon_d: wholeNumber(raw.horizon_d) ? raw.horizon_d : base.horizon_d,
    per_customer: "per_customer" in raw ? orNull(raw.per_customer, base.per_customer) : base.per_customer,
    change_window_h: "change_window_h" in raw ? orNull(raw.change_window_h, base.change_window_h) : base.change_window_h,
    timezone: typeof raw.timezone === "string" && raw.timezone !== "" ? raw.timezone : base.timezone,
    hours: "hours" in raw ? readWeek(raw.hours) : base.hours,
    notify: typeof raw.notify === "boolean" ? raw.notify : base.notify,
  };
}

/**
 * A field's choices with the current value added when it is not one of them: among
 * the numbers in ascending order, or, for a list not in order, before "no limit".
 */
export function withCurrent<T extends number | null>(choices: readonly T[], current: T): T[] {
  if (choices.includes(current)) return [...choices];
  const numbers = choices.filter((choice): choice is T & number => choice !== null);
  const ascending = numbers.every((choice, index) => index === 0 || choice > numbers[index - 1]!);
  const list = [...choices];
  const at = ascending && current !== null ? list.findIndex((choice) => choice === null || choice > (current as number)) : list.indexOf(null as T);
  list.splice(at === -1 ? list.length : at, 0, current);
  return list;
}

/** The zones offered: the fixed ones, with the rules' zone and the computer's added first when missing. */
export function zoneChoices(current: string, computerZone: string | null): string[] {
  const zones: string[] = FIXED_ZONES.map(([zone]) => zone);
  for (const zone of [computerZone, current]) if (zone && !zones.includes(zone)) zones.unshift(zone);
  return zones;
}

/** "24 hours ahead", or "3 days ahead" when a whole number of days of at least two. */
export function aheadText(hours: number, t: TranslateFunction): string {
  return hours >= 48 && hours % 24 === 0
    ? t("teamCalendar.daysAhead", { count: hours / 24 })
    : t("teamCalendar.hoursAhead", { count: hours });
}

/** The same length without "ahead", as the preview writes it: "24 hours", "3 days". */
export function spanText(hours: number, t: TranslateFunction): string {
  return hours >= 48 && hours % 24 === 0 ? t("teamCalendar.days", { count: hours / 24 }) : t("teamCalendar.hours", { count: hours });
}

/** A session length: "45 minutes", "1 hour", "90 minutes". */
export function lengthText(minutes: number, t: TranslateFunction): string {
  return minutes >= 60 && minutes % 60 === 0 ? t("teamCalendar.hours", { count: minutes / 60 }) : t("teamCalendar.minutes", { count: minutes });
}
