import { op, operation, type Body, type Id } from "../operation";
import type { CalendarGrants, CalendarsInUse } from "../types";

/** Connected-app sign-ins, and the mail and calendar accounts made from them or by hand. */
export const connectionOperations = {
  connectionProviders: op("connectionProviders", () => ({})),
  listConnections: op("listConnections", () => ({})),
  startConnection: op("startConnection", (body: Body) => ({ body })),
  checkConnection: op("checkConnection", (attempt: Id) => ({ parameters: [attempt] })),
  listMailAccounts: op("listMailAccounts", () => ({})),
  createMailFromConnection: op("createMailFromConnection", (body: Body) => ({ body })),
  mailAutoconfig: op("mailAutoconfig", (domain: string) => ({ query: { domain } })),
  createMailAccount: op("createMailAccount", (body: Body) => ({ body })),
  updateMailAccount: op("updateMailAccount", (id: Id, body: Body) => ({ parameters: [id], body })),
  deleteMailAccount: op("deleteMailAccount", (id: Id) => ({ parameters: [id] })),
  testMailAccount: op("testMailAccount", (id: Id) => ({ parameters: [id] })),
  setMailGrants: op("setMailGrants", (id: Id, grants: Body) => ({ parameters: [id], body: grants })),
  getMailAudit: op("getMailAudit", (id: Id) => ({ parameters: [id] })),
  listCalendarAccounts: op("listCalendarAccounts", () => ({})),
  createCalendarFromConnection: op("createCalendarFromConnection", (connectionId: Id, displayName?: string | null) => ({
    body: { connection_id: connectionId, display_name: displayName ?? null },
  })),
  connectCalendarAccount: op("connectCalendarAccount", (body: Body) => ({ body })),
  deleteCalendarAccount: op("deleteCalendarAccount", (id: Id) => ({ parameters: [id] })),
  listCalendarCalendars: op("listCalendarCalendars", (id: Id) => ({ parameters: [id] })),
  setCalendarsInUse: operation<CalendarsInUse>()("setCalendarsInUse", (id: Id, inUse: readonly Id[]) => ({
    parameters: [id],
    body: { in_use: inUse },
  })),
  getCalendarGrants: op("getCalendarGrants", (id: Id) => ({ parameters: [id] })),
  setCalendarGrants: operation<CalendarGrants>()("setCalendarGrants", (id: Id, grants: Body) => ({
    parameters: [id],
    body: grants,
  })),
  getCalendarAudit: op("getCalendarAudit", (id: Id) => ({ parameters: [id] })),
};
