import { MCP_SERVER_EXAMPLE } from "./mcpExamples";
import type { ExampleCall } from "./replyExamples";

// Example replies of the sign-in, calendar and mail operations (see replyExamples.ts for the form).

const connection = { id: "", provider: "", toolkit: "", address: "", status: "" };
const calendarAccount = { id: "", display_name: "", server_url: "", username: "", provider: "", connection_id: null };
const calendar = { id: "", name: "", in_use: true, own: true, read_only: false };
const mailAccount = { id: "", address: "", provider: "", imap_host: null, last_test_ok: null, last_test_at: null, grants: {} };
const serverSettings = { host: "", port: 0, ssl: true };
const imapSettings = { imap_host: "imap.studio.example.net", imap_port: 993, imap_ssl: true, smtp_host: "smtp.studio.example.net", smtp_port: 465, smtp_ssl: true };

export const CONNECT_EXAMPLES: Record<string, ExampleCall> = {
  connectionProviders: { method: "GET", path: "/connections/providers", example: { available: true, providers: { google: [""], microsoft: [""] } } },
  listConnections: { method: "GET", path: "/connections", example: { connections: [connection] } },
  startConnection: {
    method: "POST",
    path: "/connections/start",
    body: { provider: "google", toolkit: "gmail", replaces: null },
    example: { attempt_id: "", redirect_url: "" },
  },
  checkConnection: {
    method: "POST",
    path: "/connections/attempts/attempt-none/check",
    status: 404,
    example: { detail: "" },
  },
  createFilesFromConnection: {
    method: "POST",
    path: "/mcp/servers/from-connection",
    body: { connection_id: "conn-drive" },
    example: MCP_SERVER_EXAMPLE,
  },
  listCalendarAccounts: { method: "GET", path: "/calendar/accounts", example: { accounts: [calendarAccount] } },
  createCalendarFromConnection: {
    method: "POST",
    path: "/calendar/accounts/from-connection",
    body: { connection_id: "conn-gcal", display_name: null },
    example: calendarAccount,
  },
  connectCalendarAccount: {
    method: "POST",
    path: "/calendar/accounts",
    body: { display_name: "", server_url: "https://dav.example.net/", username: "ana", password: "app password" },
    status: 201,
    example: calendarAccount,
  },
  deleteCalendarAccount: { method: "DELETE", path: "/calendar/accounts/cal-nextcloud", status: 204, example: undefined },
  listCalendarCalendars: { method: "GET", path: "/calendar/accounts/cal-google/calendars", example: { calendars: [calendar] } },
  setCalendarsInUse: {
    method: "PUT",
    path: "/calendar/accounts/cal-google/calendars/in-use",
    body: { in_use: ["primary"] },
    example: { calendars: [calendar] },
  },
  getCalendarGrants: { method: "GET", path: "/calendar/accounts/cal-google/grants", example: { grants: {} } },
  setCalendarGrants: { method: "PUT", path: "/calendar/accounts/cal-google/grants", body: { "agent-ovra": ["read"] }, example: { grants: {} } },
  getCalendarAudit: {
    method: "GET",
    path: "/calendar/accounts/cal-google/audit?limit=50",
    example: { entries: [{ id: "", line: "", at: "", allowed: true }] },
  },
  listMailAccounts: { method: "GET", path: "/mail/accounts", example: { accounts: [mailAccount] } },
  createMailFromConnection: {
    method: "POST",
    path: "/mail/accounts/from-connection",
    body: { connection_id: "conn-gmail", display_name: "Ana" },
    status: 201,
    example: mailAccount,
  },
  mailAutoconfig: {
    method: "GET",
    path: "/mail/autoconfig?domain=studio.example.net",
    example: { provider: null, imap: serverSettings, smtp: serverSettings },
  },
  createMailAccount: {
    method: "POST",
    path: "/mail/accounts",
    body: { address: "bo@studio.example.net", password: "app password", display_name: "Bo", ...imapSettings },
    status: 201,
    example: mailAccount,
  },
  updateMailAccount: { method: "PATCH", path: "/mail/accounts/mail-imap", body: { password: "new app password", display_name: "Ana", ...imapSettings }, example: mailAccount },
  deleteMailAccount: { method: "DELETE", path: "/mail/accounts/mail-imap", status: 204, example: undefined },
  testMailAccount: {
    method: "POST",
    path: "/mail/accounts/mail-imap/test",
    example: { imap: null, smtp: null, api: null, needs_reconnect: false, error: null },
  },
  setMailGrants: {
    method: "PUT",
    path: "/mail/accounts/mail-imap/grants",
    body: { "agent-forge": { perms: ["read"], send_limit_per_day: 20, allowed_recipient_domains: [] } },
    example: mailAccount,
  },
  getMailAudit: {
    method: "GET",
    path: "/mail/accounts/mail-gmail/audit?limit=30",
    example: { audit: [{ id: "", agent_id: "", op: "", allowed: true, detail: {}, ts: "" }] },
  },
};
