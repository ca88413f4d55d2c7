// The one helper for IANA time zones: whether the browser accepts a name, the list a
// zone selector offers (with a fixed fallback when the browser lists none), a zone's
// shown name, and a moment's wall-clock parts in a zone.
import { fromSundayBased, type Weekday } from "./weekdays";

/** The zone used when the browser names none. */
export const DEFAULT_TIME_ZONE = "America/Mexico_City";

/** What a selector lists when the browser cannot list its zones. */
export const FALLBACK_TIME_ZONES: readonly string[] = [
  "America/Mexico_City",
  "America/Monterrey",
  "America/Bogota",
  "America/New_York",
  "Europe/Madrid",
  "UTC",
];

/** Mexico's zones, shown as their own group. */
export const MEXICO_TIME_ZONES: readonly string[] = [
  "America/Mexico_City",
  "America/Monterrey",
  "America/Merida",
  "America/Cancun",
  "America/Matamoros",
  "America/Chihuahua",
  "America/Ciudad_Juarez",
  "America/Ojinaga",
  "America/Mazatlan",
  "America/Bahia_Banderas",
  "America/Hermosillo",
  "America/Tijuana",
];

/** Whether the browser accepts the name as a time zone. */
export function isTimeZone(name: string): boolean {
  if (typeof name !== "string" || name.trim() === "") return false;
  try {
    new Intl.DateTimeFormat("en-US", { timeZone: name });
    return true;
  } catch {
    return false;
  }
}

/** The browser's own zone, or null when it names none. */
export function browserTimeZone(): string | null {
  try {
    const zone = new Intl.DateTimeFormat().resolvedOptions().timeZone;
    return zone && isTimeZone(zone) ? zone : null;
  } catch {
    return null;
  }
}

/** The browser's zone, else the default one. */
export function defaultTimeZone(): string {
  return browserTimeZone() ?? DEFAULT_TIME_ZONE;
}

/** Every zone the browser knows, else the fallback list; `current` is always in it. */
export function timeZoneList(current?: string | null, known: () => readonly string[] = supportedZones): string[] {
  let zones: string[];
  try {
    zones = [...known()];
  } catch {
    zones = [];
  }
  if (zones.length === 0) zones = [...FALLBACK_TIME_ZONES];
  if (current && !zones.includes(current)) zones.unshift(current);
  return zones;
}

/** The selector's two groups: Mexico's zones the browser knows (or the current one), then the rest. */
export function timeZoneGroups(
  current?: string | null,
  known: () => readonly string[] = supportedZones,
): { mexico: string[]; other: string[] } {
  const all = timeZoneList(current, known);
  const mexico = MEXICO_TIME_ZONES.filter((zone) => zone === current || (all.includes(zone) && isTimeZone(zone)));
  return { mexico, other: all.filter((zone) => !mexico.includes(zone)) };
}

function supportedZones(): readonly string[] {
  const intl = Intl as unknown as { supportedValuesOf?: (key: string) => string[] };
  return typeof intl.supportedValuesOf === "function" ? intl.supportedValuesOf("timeZone") : [];
}

const SPANISH_PLACES: Record<string, string> = { "Mexico City": "Ciudad de México" };

/** The place of a zone: its last path segment with "_" as spaces ("Mexico City"), in the language's words. */
export function timeZonePlace(zone: string, language: string): string {
  const place = (zone.split("/").pop() ?? zone).replace(/_/g, " ");
  return language.toLowerCase().startsWith("es") ? (SPANISH_PLACES[place] ?? place) : place;
}

/** A zone's long generic name in the locale ("Central Mexico Time"), or "" when the browser has none. */
export function timeZoneLongName(zone: string, locale: string): string {
  try {
    const parts = new Intl.DateTimeFormat(locale, { timeZone: zone, timeZoneName: "longGeneric" }).formatToParts(0);
    return parts.find((part) => part.type === "timeZoneName")?.value ?? "";
  } catch {
    return "";
  }
}

/** A selector's label: "Mexico City (Central Mexico Time)". */
export function timeZoneLabel(zone: string, locale: string): string {
  const place = timeZonePlace(zone, locale);
  const long = timeZoneLongName(zone, locale);
  return long && long !== place ? `${place} (${long})` : place;
}

export interface ZonedParts {
  year: number;
  month: number; // 1 to 12
  day: number;
  weekday: Weekday;
  /** Minutes after midnight on the zone's clock. */
  minutes: number;
}

/** The wall-clock date and time of a moment in a zone (UTC when the zone is unknown). */
export function zonedParts(moment: Date | number, zone: string): ZonedParts {
  const timeZone = isTimeZone(zone) ? zone : "UTC";
  const format = new Intl.DateTimeFormat("en-US", {
    timeZone,
    hourCycle: "h23",
    year: "numeric",
    month: "numeric",
    day: "numeric",
    hour: "numeric",
    minute: "numeric",
  });
  const parts: Record<string, number> = {};
  for (const part of format.formatToParts(moment)) {
    if (part.type !== "literal") parts[part.type] = Number(part.value);
  }
  const weekday = fromSundayBased(new Date(Date.UTC(parts.year, parts.month - 1, parts.day)).getUTCDay());
  return { year: parts.year, month: parts.month, day: parts.day, weekday, minutes: (parts.hour % 24) * 60 + parts.minute };
}
