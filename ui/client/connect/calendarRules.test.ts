import { describe, expect, test } from "vitest";
import { translate } from "../i18n/translate";
import type { TranslateValues } from "../i18n/types";
import { ApiError } from "../api/errors";
import { calendarAccountName, calendarProblem, calendarsInUseLine, readCalendars, toggledGrants, type CalendarAccount } from "./calendarRules";

const en = (key: string, values?: TranslateValues) => translate("en", key, values);
const account = (fields: Partial<CalendarAccount>): CalendarAccount => ({
  id: "a",
  display_name: "",
  server_url: "https://cloud.example.net/remote.php/dav",
  username: "ana",
  provider: "caldav",
  connection_id: null,
  ...fields,
});

describe("a calendar account's name", () => {
  test.each([
    ["Nextcloud", "https://cloud.example.net/dav", "Nextcloud"],
    ["https://cloud.example.net/dav", "https://cloud.example.net/dav", "cloud.example.net"],
    ["", "https://cloud.example.net/dav", "cloud.example.net"],
    ["not an address", "not an address", "Other calendar (CalDAV)"],
  ])("%j at %s shows as %s", (display_name, server_url, shown) => {
    expect(calendarAccountName(account({ display_name, server_url }), en)).toBe(shown);
  });
});

describe("the calendars agents use", () => {
  const calendars = readCalendars({
    calendars: [
      { id: "team", name: "Team", own: false },
      { id: "ana", name: "Ana" },
      { id: "b", name: "Birthdays", in_use: false },
      { id: "c", name: "Clients" },
      { id: "d", name: "Dentist" },
    ],
  });
  test.each([
    [calendars, false, { text: "Agents use 4 of 5 calendars: Ana, Clients, Dentist", more: 1 }],
    [calendars, true, { text: "Agents use 4 of 5 calendars: Ana, Clients, Dentist, Team", more: 0 }],
    [calendars.slice(0, 2), false, { text: "Agents use all 2 calendars: Ana, Team", more: 0 }],
    [calendars.slice(1, 3), false, { text: "Agents use 1 calendar: Ana", more: 0 }],
    [calendars.slice(2, 3), false, { text: "No calendar in use: agents can't use this account.", more: 0 }],
  ])("%#", (list, expanded, line) => {
    expect(calendarsInUseLine(list, expanded, en)).toEqual(line);
  });
});

describe("ticking a calendar permission", () => {
  test.each([
    [{ scout: ["read" as const] }, "scout", "create" as const, true, { scout: ["read", "create"] }],
    [{ scout: ["read" as const], forge: ["read" as const] }, "scout", "read" as const, false, { forge: ["read"] }],
    [{}, "forge", "modify" as const, true, { forge: ["modify"] }],
  ])("%o, %s %s %s gives %o", (grants, agent, permission, on, next) => {
    expect(toggledGrants(grants, agent, permission, on)).toEqual(next);
  });
});

test.each([
  [new ApiError("422: x", 422, "calendar.url.scheme"), "Use HTTP or HTTPS for the CalDAV server address."],
  [new ApiError("422: x", 422, "calendar.unheard_of"), "fallback"],
  [new Error("offline"), "fallback"],
])("a calendar error with its code reads its own sentence: %s", (error, text) => {
  expect(calendarProblem(error, "fallback", en)).toBe(text);
});
