import type { TranslateFunction } from "../i18n/types";
import { isPlainObject } from "../kit/isPlainObject";
import { listOf } from "../toolServers/records";
import { providerName } from "./stepTexts";

export interface CalendarAccount {
  id: string;
  display_name: string;
  server_url: string;
  username: string;
  provider: "google" | "microsoft" | "caldav" | null;
  connection_id: string | null;
}

export interface AccountCalendar {
  id: string;
  name: string;
  in_use: boolean;
  own: boolean;
  read_only: boolean;
}

export type CalendarPermission = "read" | "create" | "modify";
export const CALENDAR_PERMISSIONS: readonly CalendarPermission[] = ["read", "create", "modify"];
export type CalendarGrants = Record<string, CalendarPermission[]>;

const text = (value: unknown) => (typeof value === "string" ? value : "");

/** The server's accounts; a row without an id is left out, a missing field gets its empty value. */
export function readCalendarAccounts(answer: unknown): CalendarAccount[] {
  return listOf(answer, "accounts")
    .filter((row) => text(row.id) !== "")
    .map((row) => ({
      id: text(row.id),
      display_name: text(row.display_name),
      server_url: text(row.server_url),
      username: text(row.username),
      provider: row.provider === "google" || row.provider === "microsoft" || row.provider === "caldav" ? row.provider : null,
      connection_id: text(row.connection_id) || null,
    }));
}

/** An account's calendars; "in use" and "yours" hold unless the server says otherwise. */
export function readCalendars(answer: unknown): AccountCalendar[] {
  return listOf(answer, "calendars")
    .filter((row) => text(row.id) !== "")
    .map((row) => ({ id: text(row.id), name: text(row.name) || text(row.id), in_use: row.in_use !== false, own: row.own !== false, read_only: row.read_only === true }));
}

export function readCalendarGrants(answer: unknown): CalendarGrants {
  const grants = isPlainObject(answer) && isPlainObject(answer.grants) ? answer.grants : {};
  const read: CalendarGrants = {};
  for (const [agent, permissions] of Object.entries(grants)) {
    if (!Array.isArray(permissions)) continue;
    const known = CALENDAR_PERMISSIONS.filter((permission) => permissions.includes(permission));
    if (known.length > 0) read[agent] = known;
  }
  return read;
}

export function hostOf(url: string): string {
  try {
    return new URL(url).hostname;
  } catch {
    return "";
  }
}

/** The card's name: an account named by its own address is shown by the address's host. */
export function calendarAccountName(account: CalendarAccount, t: TranslateFunction): string {
  if (account.display_name !== "" && account.display_name !== account.server_url) return account.display_name;
  return hostOf(account.server_url) || t("connect.calendar.other");
}

export function calendarAccountMeta(account: CalendarAccount, t: TranslateFunction): string {
  if (account.provider === "google" || account.provider === "microsoft") return t("connect.calendar.provider", { name: providerName(account.provider) });
  return hostOf(account.server_url);
}

/** Own calendars first, each group in the server's order. */
export function ownFirst(calendars: readonly AccountCalendar[]): AccountCalendar[] {
  return [...calendars.filter((calendar) => calendar.own), ...calendars.filter((calendar) => !calendar.own)];
}

const SHOWN_NAMES = 3;

/**
 * "Agents use 2 of 3 calendars: Ana, Family", with at most three names until the rest
 * are asked for; `more` is how many names are held back.
 */
export function calendarsInUseLine(calendars: readonly AccountCalendar[], expanded: boolean, t: TranslateFunction): { text: string; more: number } {
  const used = ownFirst(calendars).filter((calendar) => calendar.in_use);
  if (used.length === 0) return { text: t("connect.calendar.none"), more: 0 };
  const total = calendars.length;
  const head =
    used.length === total
      ? total === 1
        ? t("connect.calendar.one")
        : t("connect.calendar.all", { total })
      : used.length === 1
        ? t("connect.calendar.one")
        : t("connect.calendar.some", { used: used.length, total });
  const names = expanded ? used : used.slice(0, SHOWN_NAMES);
  return { text: `${head}: ${names.map((calendar) => calendar.name).join(", ")}`, more: used.length - names.length };
}

/** Every agent's permissions after one tick; an agent left with none is left out. */
export function toggledGrants(grants: CalendarGrants, agentId: string, permission: CalendarPermission, on: boolean): CalendarGrants {
  const current = new Set(grants[agentId] ?? []);
  if (on) current.add(permission);
  else current.delete(permission);
  const next: CalendarGrants = { ...grants };
  const kept = CALENDAR_PERMISSIONS.filter((candidate) => current.has(candidate));
  if (kept.length > 0) next[agentId] = kept;
  else delete next[agentId];
  return next;
}

const CODED = new Set([
  "calendar.url.required",
  "calendar.url.scheme",
  "calendar.url.credentials",
  "calendar.url.host",
  "calendar.url.forbidden",
  "calendar.url.blocked",
  "calendar.url.malformed",
  "calendar.open",
  "calendar.connect",
  "calendar.selection",
  "calendar.grants",
  "calendar.reconnect",
  "calendar.no_calendar",
  "calendar.connection",
  "calendar.missing",
]);

/** A calendar error's own sentence when its code has one, else the screen's fallback. */
export function calendarProblem(error: unknown, fallback: string, t: TranslateFunction): string {
  const code = isPlainObject(error) || error instanceof Error ? (error as { code?: unknown }).code : undefined;
  return typeof code === "string" && CODED.has(code) ? t(`connect.problem.${code}`) : fallback;
}

/** The name a new CalDAV account is saved under: what was typed, else the address's host. */
export function caldavName(typed: string, url: string, t: TranslateFunction): string {
  return typed.trim() || hostOf(url.trim()) || t("connect.calendar.other");
}

/** How long ago an activity line happened: "just now" under a minute, else short minutes, hours or days. */
export function activityAge(iso: string, now: number, locale: string | undefined, t: TranslateFunction): string {
  const time = Date.parse(iso);
  if (!Number.isFinite(time)) return "";
  const elapsed = Math.max(0, now - time);
  if (elapsed < 60_000) return t("connect.calendar.now");
  const format = new Intl.RelativeTimeFormat(locale, { style: "short", numeric: "always" });
  if (elapsed < 3_600_000) return format.format(-Math.floor(elapsed / 60_000), "minute");
  if (elapsed < 86_400_000) return format.format(-Math.floor(elapsed / 3_600_000), "hour");
  return format.format(-Math.floor(elapsed / 86_400_000), "day");
}
