// The team calendar replies as the screens use them, read defensively: a missing field
// gets its empty value and a row of the wrong shape is dropped.
import { ApiError } from "../api/errors";
import { isPlainObject } from "../kit/isPlainObject";
import type { TranslateFunction } from "../i18n/types";
import { readRules, type BookingRules } from "./rules";
import { readServices, type Service } from "./services";

export type CalendarProvider = "google" | "microsoft";
export type Share = "off" | "busy" | "shared";
export type Audience = "team" | "customers";

export interface SharedCalendar {
  id: string;
  name: string;
  color: string;
  share: Share;
  read_only: boolean;
  audience: Audience;
  new: boolean;
}

export interface CalendarPerson {
  tc_connection_id: string;
  signer: string;
  name: string;
  provider: CalendarProvider;
  address: string;
  connected_at: string;
  status: string;
  calendars: SharedCalendar[];
  rules: BookingRules | null;
}

export interface CalendarRequest {
  id: string;
  user_id: string;
  name: string;
  state: string;
  created_at: string;
  expires_at: string;
}

export interface CalendarView {
  people: CalendarPerson[];
  requests: CalendarRequest[];
  members: { id: string; name: string }[];
  services: Service[];
  server_timezone: string | null;
  notify_channel: { name: string } | null;
  problems: unknown[];
}

export interface MyConnection {
  tc_connection_id: string;
  team_id: string;
  team_name: string;
  agent_id: string;
  agent_name: string;
  manager_name: string;
  provider: CalendarProvider;
  address: string;
  status: string;
  calendars: SharedCalendar[];
  services: { name: string; duration_min: number }[];
  rules: BookingRules | null;
}

export interface RequestDetails {
  id: string;
  state: string;
  expires_at: string;
  team_id: string;
  agent_id: string;
  agent_name: string;
  manager_name: string;
  team_name: string;
  note: string;
}

const str = (value: unknown): string => (typeof value === "string" ? value : "");
const provider = (value: unknown): CalendarProvider => (value === "microsoft" ? "microsoft" : "google");
const rows = (value: unknown): Record<string, unknown>[] => (Array.isArray(value) ? value.filter(isPlainObject) : []);

export function readCalendars(value: unknown): SharedCalendar[] {
  return rows(value).flatMap((row) =>
    typeof row.id === "string"
      ? [
          {
            id: row.id,
            name: str(row.name) || row.id,
            color: str(row.color),
            share: row.share === "busy" || row.share === "shared" ? row.share : "off",
            read_only: row.read_only === true,
            audience: row.audience === "customers" ? "customers" : "team",
            new: row.new === true,
          },
        ]
      : [],
  );
}

export function readView(value: unknown): CalendarView {
  const raw = isPlainObject(value) ? value : {};
  const zone = typeof raw.server_timezone === "string" && raw.server_timezone !== "" ? raw.server_timezone : null;
  return {
    people: rows(raw.people).flatMap((row) =>
      typeof row.tc_connection_id === "string" && typeof row.signer === "string"
        ? [
            {
              tc_connection_id: row.tc_connection_id,
              signer: row.signer,
              name: str(row.name),
              provider: provider(row.provider),
              address: str(row.address),
              connected_at: str(row.connected_at),
              status: str(row.status) || "active",
              calendars: readCalendars(row.calendars),
              rules: readRules(row.rules, zone),
            },
          ]
        : [],
    ),
    requests: rows(raw.requests).flatMap((row) =>
      typeof row.id === "string"
        ? [{ id: row.id, user_id: str(row.user_id), name: str(row.name), state: str(row.state), created_at: str(row.created_at), expires_at: str(row.expires_at) }]
        : [],
    ),
    members: rows(raw.members).flatMap((row) => (typeof row.id === "string" ? [{ id: row.id, name: str(row.name) }] : [])),
    services: readServices(raw.services),
    server_timezone: zone,
    notify_channel: isPlainObject(raw.notify_channel) && typeof raw.notify_channel.name === "string" ? { name: raw.notify_channel.name } : null,
    problems: Array.isArray(raw.problems) ? raw.problems : [],
  };
}

export function readMine(value: unknown): MyConnection[] {
  const list = isPlainObject(value) ? value.connections : value;
  return rows(list).flatMap((row) =>
    typeof row.tc_connection_id === "string"
      ? [
          {
            tc_connection_id: row.tc_connection_id,
            team_id: str(row.team_id),
            team_name: str(row.team_name),
            agent_id: str(row.agent_id),
            agent_name: str(row.agent_name),
            manager_name: str(row.manager_name),
            provider: provider(row.provider),
            address: str(row.address),
            status: str(row.status) || "active",
            calendars: readCalendars(row.calendars),
            services: rows(row.services).map((service) => ({ name: str(service.name), duration_min: typeof service.duration_min === "number" ? service.duration_min : 60 })),
            rules: readRules(row.rules, null),
          },
        ]
      : [],
  );
}

export function readRequest(value: unknown): RequestDetails | null {
  if (!isPlainObject(value) || typeof value.id !== "string") return null;
  return {
    id: value.id,
    state: str(value.state),
    expires_at: str(value.expires_at),
    team_id: str(value.team_id),
    agent_id: str(value.agent_id),
    agent_name: str(value.agent_name),
    manager_name: str(value.manager_name),
    team_name: str(value.team_name),
    note: str(value.note),
  };
}

/** A calendar takes bookings when shared and writable; it serves customers when also open to them. */
export function takesBookings(calendar: SharedCalendar): boolean {
  return calendar.share === "shared" && !calendar.read_only;
}

export function servesCustomers(calendar: SharedCalendar): boolean {
  return takesBookings(calendar) && calendar.audience === "customers";
}

/** A failed write's sentence: the server's own detail when it gave a code with it. */
export function saveFailureText(error: unknown, t: TranslateFunction): string {
  if (error instanceof ApiError && error.code && error.detail) return error.detail;
  return t("teamCalendar.problem.saveFailed");
}

/** The provider's calendar as the screens name it. */
export function providerTitle(value: CalendarProvider, t: TranslateFunction): string {
  return t(`teamCalendar.provider.${value}`);
}
