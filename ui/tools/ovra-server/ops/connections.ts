import { HttpFailure, isPlainObject, objectBody, ok, text, type Reply } from "../http";
import type { Call, Handler } from "../rest";
import { besideData, type Store } from "../store";

// Outside sign-ins and what hangs on them: the connection service's attempts, the
// calendar accounts (from a sign-in or any CalDAV server) and the mailboxes (from a
// sign-in or IMAP and SMTP with an app password), with per-agent grants and activity.
//
// A sign-in attempt turns "active" at its second check; the control surface's scripted
// replies ("checkConnection") make one fail or expire instead. CalDAV and IMAP accounts
// pass or fail their test by address: a host or mail domain beginning with "fail." never
// connects, and the password "wrong password" is refused. Passwords go in and never
// come out.

const MINUTE = 60_000;
const CHECKS_UNTIL_ACTIVE = 2;
const DEMO_ADDRESS: Record<Provider, string> = { google: "ana@example.org", microsoft: "ana@contoso.example" };
const TOOLKITS: Record<Provider, string[]> = { google: ["gmail", "googlecalendar", "googledrive"], microsoft: ["outlook", "one_drive"] };
const CALENDAR_PERMISSIONS = ["read", "create", "modify"];
const MAIL_PERMISSIONS = ["read", "draft", "send"];
const MAIL_TOOLKIT_PROVIDER: Record<string, Provider> = { gmail: "google", outlook: "microsoft" };

type Provider = "google" | "microsoft";

interface Connection {
  id: string;
  provider: Provider;
  toolkit: string;
  address: string;
  status: "active" | "needs_reconnect";
}

interface Attempt {
  id: string;
  provider: Provider;
  toolkit: string;
  replaces: string | null;
  checks: number;
  connection: Connection | null;
}

interface CalendarAccount {
  id: string;
  display_name: string;
  server_url: string;
  username: string;
  provider: Provider | "caldav";
  connection_id: string | null;
  calendars: { id: string; name: string; in_use: boolean; own: boolean; read_only: boolean }[];
  grants: Record<string, string[]>;
  audit: { id: string; line: string; at: string; allowed: boolean }[];
  /** Kept so the account holds something; never part of a reply. */
  password: string;
}

interface MailGrant {
  perms: string[];
  send_limit_per_day: number;
  allowed_recipient_domains: string[];
}

interface ServerSettings {
  imap_host: string;
  imap_port: number;
  imap_ssl: boolean;
  smtp_host: string;
  smtp_port: number;
  smtp_ssl: boolean;
}

interface MailAccount {
  id: string;
  address: string;
  display_name: string;
  provider: string;
  connection_id: string | null;
  settings: ServerSettings | null;
  last_test_ok: boolean | null;
  last_test_at: string | null;
  grants: Record<string, MailGrant>;
  audit: { id: string; agent_id: string; op: string; allowed: boolean; detail: Record<string, unknown>; ts: string }[];
  /** Kept so the account holds something; never part of a reply. */
  password: string;
}

interface ConnectState {
  available: boolean;
  connections: Connection[];
  attempts: Map<string, Attempt>;
  calendars: CalendarAccount[];
  mail: MailAccount[];
  nextId: number;
}

function initialState(): ConnectState {
  const now = Date.now();
  const at = (minutesAgo: number) => new Date(now - minutesAgo * MINUTE).toISOString();
  const google = (id: string, toolkit: string): Connection => ({ id, provider: "google", toolkit, address: DEMO_ADDRESS.google, status: "active" });
  return {
    available: true,
    // One Google sign-in with mail, calendar and files (the files are the tool systems' demo drive).
    connections: [google("conn-gmail", "gmail"), google("conn-gcal", "googlecalendar"), google("conn-drive", "googledrive")],
    attempts: new Map(),
    calendars: [
      {
        id: "cal-google",
        display_name: "Google Calendar",
        server_url: "https://www.googleapis.com/calendar/v3",
        username: DEMO_ADDRESS.google,
        provider: "google",
        connection_id: "conn-gcal",
        calendars: [
          { id: "primary", name: "Ana", in_use: true, own: true, read_only: false },
          { id: "family", name: "Family", in_use: true, own: false, read_only: false },
          { id: "holidays", name: "Holidays in Portugal", in_use: false, own: false, read_only: true },
        ],
        grants: { "agent-ovra": ["read", "create", "modify"], "agent-scout": ["read"] },
        audit: [
          { id: "cal-audit-2", line: "Ovra added “Dentist” on Friday at 10:00.", at: at(45), allowed: true },
          { id: "cal-audit-1", line: "Scout could not add “Standup” because it lacks permission.", at: at(200), allowed: false },
        ],
        password: "",
      },
      {
        id: "cal-nextcloud",
        display_name: "https://cloud.example.net/remote.php/dav",
        server_url: "https://cloud.example.net/remote.php/dav",
        username: "ana",
        provider: "caldav",
        connection_id: null,
        calendars: [{ id: "personal", name: "Personal", in_use: true, own: true, read_only: false }],
        grants: {},
        audit: [],
        password: "demo app password",
      },
    ],
    mail: [
      {
        id: "mail-gmail",
        address: DEMO_ADDRESS.google,
        display_name: "Ana",
        provider: "gmail",
        connection_id: "conn-gmail",
        settings: null,
        last_test_ok: true,
        last_test_at: at(30),
        grants: {
          "agent-ovra": { perms: ["read", "draft", "send"], send_limit_per_day: 20, allowed_recipient_domains: [] },
          "agent-scout": { perms: ["read"], send_limit_per_day: 20, allowed_recipient_domains: [] },
        },
        audit: [
          { id: "mail-audit-4", agent_id: "agent-ovra", op: "send", allowed: true, detail: { to: ["luis@example.org"] }, ts: at(20) },
          { id: "mail-audit-3", agent_id: "agent-ovra", op: "get_message", allowed: true, detail: { subject: "Tickets for the river tour" }, ts: at(35) },
          {
            id: "mail-audit-2",
            agent_id: "agent-scout",
            op: "send",
            allowed: false,
            detail: { to: ["team@example.org"], reason: "no 'send' permission" },
            ts: at(90),
          },
          { id: "mail-audit-1", agent_id: "agent-scout", op: "list_messages", allowed: true, detail: { folder: "INBOX" }, ts: at(300) },
        ],
        password: "",
      },
      {
        id: "mail-imap",
        address: "ana@studio.example.net",
        display_name: "Ana Studio",
        provider: "imap",
        connection_id: null,
        settings: { imap_host: "imap.studio.example.net", imap_port: 993, imap_ssl: true, smtp_host: "smtp.studio.example.net", smtp_port: 465, smtp_ssl: true },
        last_test_ok: false,
        last_test_at: at(600),
        grants: { "agent-forge": { perms: ["read", "draft"], send_limit_per_day: 20, allowed_recipient_domains: ["studio.example.net"] } },
        audit: [{ id: "mail-audit-5", agent_id: "agent-forge", op: "search", allowed: true, detail: { query: "invoice", error: "IMAP login failed" }, ts: at(600) }],
        password: "demo app password",
      },
    ],
    nextId: 1,
  };
}

// Keyed by the account's data, so a reset of the store (new data) starts these over too.
const states = besideData<ConnectState>(initialState);
function stateOf(store: Store): ConnectState {
  return states(store.data);
}

const gone: Reply = { status: 204 };

function nextId(state: ConnectState, prefix: string): string {
  return `${prefix}-new-${state.nextId++}`;
}

/** A sign-in the tool systems' files system is made from, or undefined. */
export function signInConnection(store: Store, id: unknown): Readonly<Connection> | undefined {
  return stateOf(store).connections.find((candidate) => candidate.id === id);
}

/** The control surface's steering of a sign-in: "needs_reconnect" as when the provider drops it. */
export function steerConnection(store: Store, body: Record<string, unknown>): Connection {
  const connection = stateOf(store).connections.find((candidate) => candidate.id === body.id);
  if (!connection) throw new HttpFailure(404, "No such connection");
  if (body.status !== "active" && body.status !== "needs_reconnect") throw new HttpFailure(400, 'status is "active" or "needs_reconnect"');
  connection.status = body.status;
  return connection;
}

function isProvider(value: unknown): value is Provider {
  return value === "google" || value === "microsoft";
}

function findConnection(state: ConnectState, id: unknown, code: string): Connection {
  const connection = state.connections.find((candidate) => candidate.id === id);
  if (!connection) throw new HttpFailure(404, "Connection not found", code);
  return connection;
}

function hostOf(url: string): string {
  try {
    return new URL(url).hostname;
  } catch {
    return "";
  }
}

/** A host the stand-in cannot reach: how a test asks for a connection that fails. */
const unreachable = (host: string) => host.toLowerCase().startsWith("fail.");

// ---- calendars ----

function calendarRow(account: CalendarAccount) {
  const { id, display_name, server_url, username, provider, connection_id } = account;
  return { id, display_name, server_url, username, provider, connection_id };
}

function findCalendar(call: Call): CalendarAccount {
  const account = stateOf(call.store).calendars.find((candidate) => candidate.id === call.params.account);
  if (!account) throw new HttpFailure(404, "No such calendar account.", "calendar.missing");
  return account;
}

/** The CalDAV address's faults, in the order a person fixes them. */
function caldavAddress(raw: string): string {
  const value = raw.trim();
  if (value === "") throw new HttpFailure(422, "Enter the CalDAV server address.", "calendar.url.required");
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    if (/^[a-z][a-z0-9+.-]*:\/\/$/i.test(value)) throw new HttpFailure(422, "Add the host name after the protocol.", "calendar.url.host");
    throw new HttpFailure(422, "Check the format of the server name and port.", "calendar.url.malformed");
  }
  if (url.protocol !== "https:" && url.protocol !== "http:") throw new HttpFailure(422, "Use HTTP or HTTPS for the CalDAV server address.", "calendar.url.scheme");
  if (url.username || url.password) {
    throw new HttpFailure(422, "Enter the username and password in separate fields. Remove them from the server address.", "calendar.url.credentials");
  }
  if (url.hostname === "") throw new HttpFailure(422, "Add the host name after the protocol.", "calendar.url.host");
  if (/^(127\.|10\.|169\.254\.|192\.168\.)|^localhost$/.test(url.hostname)) {
    throw new HttpFailure(422, "This server points to a blocked address. Ask your administrator for a CalDAV address Ovra can reach.", "calendar.url.blocked");
  }
  return url.href;
}

function calendarFromConnection(state: ConnectState, connection: Connection, displayName: string | null): { account: CalendarAccount; made: boolean } {
  const existing = state.calendars.find((account) => account.connection_id === connection.id);
  if (existing) return { account: existing, made: false };
  if (connection.toolkit !== "googlecalendar" && connection.toolkit !== "outlook") {
    throw new HttpFailure(422, "This sign-in does not include a calendar.", "calendar.no_calendar");
  }
  const google = connection.provider === "google";
  const account: CalendarAccount = {
    id: nextId(state, "cal"),
    display_name: displayName ?? (google ? "Google Calendar" : "Microsoft 365"),
    server_url: google ? "https://www.googleapis.com/calendar/v3" : "https://graph.microsoft.com/v1.0/me/calendars",
    username: connection.address,
    provider: connection.provider,
    connection_id: connection.id,
    calendars: [
      { id: "primary", name: connection.address, in_use: true, own: true, read_only: false },
      { id: "shared-team", name: "Team", in_use: false, own: false, read_only: true },
    ],
    grants: {},
    audit: [],
    password: "",
  };
  state.calendars.push(account);
  return { account, made: true };
}

// ---- mail ----

function mailRow(account: MailAccount) {
  return {
    id: account.id,
    address: account.address,
    provider: account.provider,
    imap_host: account.settings?.imap_host ?? null,
    last_test_ok: account.last_test_ok,
    last_test_at: account.last_test_at,
    grants: account.grants,
  };
}

function findMail(call: Call): MailAccount {
  const account = stateOf(call.store).mail.find((candidate) => candidate.id === call.params.account);
  if (!account) throw new HttpFailure(404, "No such email account.");
  return account;
}

function domainOf(address: string): string {
  const at = address.lastIndexOf("@");
  return at < 0 ? "" : address.slice(at + 1).toLowerCase();
}

function serverSettings(body: Record<string, unknown>, required: boolean): ServerSettings | null {
  const names = ["imap_host", "imap_port", "imap_ssl", "smtp_host", "smtp_port", "smtp_ssl"] as const;
  if (!required && names.every((name) => body[name] === undefined)) return null;
  const host = (name: string) => {
    const value = body[name];
    if (typeof value !== "string" || value.trim() === "") throw new HttpFailure(422, `${name} must be a host name`);
    return value.trim();
  };
  const port = (name: string) => {
    const value = body[name];
    if (typeof value !== "number" || !Number.isInteger(value) || value < 1 || value > 65535) throw new HttpFailure(422, `${name} must be a port from 1 to 65535`);
    return value;
  };
  const flag = (name: string) => {
    if (typeof body[name] !== "boolean") throw new HttpFailure(422, `${name} must be true or false`);
    return body[name] as boolean;
  };
  return {
    imap_host: host("imap_host"),
    imap_port: port("imap_port"),
    imap_ssl: flag("imap_ssl"),
    smtp_host: host("smtp_host"),
    smtp_port: port("smtp_port"),
    smtp_ssl: flag("smtp_ssl"),
  };
}

function mailGrants(body: unknown): Record<string, MailGrant> {
  if (!isPlainObject(body)) throw new HttpFailure(400, "The grants must be an object");
  const grants: Record<string, MailGrant> = {};
  for (const [agent, value] of Object.entries(body)) {
    if (!isPlainObject(value) || !Array.isArray(value.perms)) throw new HttpFailure(422, `The grant of ${agent} needs perms`);
    const perms = value.perms.filter((perm): perm is string => typeof perm === "string");
    if (perms.length !== value.perms.length || perms.some((perm) => !MAIL_PERMISSIONS.includes(perm))) {
      throw new HttpFailure(422, `Unknown permission in the grant of ${agent}`);
    }
    const limit = value.send_limit_per_day ?? 20;
    if (typeof limit !== "number" || !Number.isInteger(limit) || limit < 1 || limit > 500) {
      throw new HttpFailure(422, "send_limit_per_day must be a whole number from 1 to 500");
    }
    const domains = value.allowed_recipient_domains ?? [];
    if (!Array.isArray(domains) || domains.some((domain) => typeof domain !== "string")) {
      throw new HttpFailure(422, "allowed_recipient_domains must be a list of domains");
    }
    if (perms.length > 0) grants[agent] = { perms, send_limit_per_day: limit, allowed_recipient_domains: domains as string[] };
  }
  return grants;
}

function mailFromConnection(state: ConnectState, connection: Connection, displayName: string): MailAccount {
  // A sign-in gives one mailbox: asking again for the same connection answers the same account.
  const existing = state.mail.find((account) => account.connection_id === connection.id);
  if (existing) return existing;
  const account: MailAccount = {
    id: nextId(state, "mail"),
    address: connection.address,
    display_name: displayName,
    provider: connection.toolkit,
    connection_id: connection.id,
    settings: null,
    last_test_ok: null,
    last_test_at: null,
    grants: {},
    audit: [],
    password: "",
  };
  state.mail.push(account);
  return account;
}

export const connectionHandlers: Record<string, Handler> = {
  connectionProviders: (call) => {
    const state = stateOf(call.store);
    return ok({ available: state.available, providers: TOOLKITS });
  },
  listConnections: (call) => ok({ connections: stateOf(call.store).connections }),
  startConnection: (call) => {
    const state = stateOf(call.store);
    const body = objectBody(call);
    if (!state.available) throw new HttpFailure(503, "The connection service is not set up on this server.");
    if (!isProvider(body.provider)) throw new HttpFailure(422, "provider must be google or microsoft");
    const toolkit = text(body, "toolkit")!;
    if (!TOOLKITS[body.provider].includes(toolkit)) throw new HttpFailure(422, `${body.provider} does not offer ${toolkit}`);
    const replaces = body.replaces ?? null;
    if (replaces !== null) findConnection(state, replaces, "calendar.connection");
    const attempt: Attempt = { id: nextId(state, "attempt"), provider: body.provider, toolkit, replaces: replaces as string | null, checks: 0, connection: null };
    state.attempts.set(attempt.id, attempt);
    const query = new URLSearchParams({ attempt: attempt.id, toolkit });
    return ok({ attempt_id: attempt.id, redirect_url: `https://accounts.example.com/connect/authorize?${query}` });
  },
  checkConnection: (call) => {
    const state = stateOf(call.store);
    const attempt = state.attempts.get(call.params.attempt!);
    if (!attempt) throw new HttpFailure(404, "No such sign-in attempt");
    attempt.checks += 1;
    if (!attempt.connection && attempt.checks >= CHECKS_UNTIL_ACTIVE) {
      const replaced = attempt.replaces ? state.connections.find((candidate) => candidate.id === attempt.replaces) : undefined;
      if (replaced) {
        replaced.status = "active";
        attempt.connection = replaced;
      } else {
        const connection: Connection = {
          id: nextId(state, "conn"),
          provider: attempt.provider,
          toolkit: attempt.toolkit,
          address: DEMO_ADDRESS[attempt.provider],
          status: "active",
        };
        state.connections.push(connection);
        attempt.connection = connection;
      }
    }
    if (!attempt.connection) return ok({ state: "pending", reason: null, missing_scopes: [], connection: null });
    return ok({ state: "active", reason: null, missing_scopes: [], connection: attempt.connection });
  },

  listCalendarAccounts: (call) => ok({ accounts: stateOf(call.store).calendars.map(calendarRow) }),
  createCalendarFromConnection: (call) => {
    const state = stateOf(call.store);
    const body = objectBody(call);
    const connection = findConnection(state, body.connection_id, "calendar.connection");
    if (connection.status !== "active") throw new HttpFailure(409, "Reconnect the account in Settings → Calendar.", "calendar.reconnect");
    const displayName = typeof body.display_name === "string" && body.display_name.trim() !== "" ? body.display_name.trim() : null;
    const { account, made } = calendarFromConnection(state, connection, displayName);
    return { status: made ? 201 : 200, body: calendarRow(account) };
  },
  connectCalendarAccount: (call) => {
    const state = stateOf(call.store);
    const body = objectBody(call);
    const serverUrl = caldavAddress(text(body, "server_url", false) ?? "");
    const username = (text(body, "username", false) ?? "").trim();
    const password = text(body, "password", false) ?? "";
    if (username === "" || password === "") throw new HttpFailure(422, "Enter the username and the app password.", "calendar.connect");
    if (unreachable(hostOf(serverUrl)) || password === "wrong password") {
      throw new HttpFailure(400, "Could not connect. Check the server address and sign-in details, then try again.", "calendar.connect");
    }
    const account: CalendarAccount = {
      id: nextId(state, "cal"),
      display_name: (text(body, "display_name", false) ?? "").trim() || hostOf(serverUrl),
      server_url: serverUrl,
      username,
      provider: "caldav",
      connection_id: null,
      calendars: [
        { id: "personal", name: "Personal", in_use: true, own: true, read_only: false },
        { id: "work", name: "Work", in_use: true, own: true, read_only: false },
      ],
      grants: {},
      audit: [],
      password,
    };
    state.calendars.push(account);
    return { status: 201, body: calendarRow(account) };
  },
  deleteCalendarAccount: (call) => {
    const state = stateOf(call.store);
    const account = findCalendar(call);
    state.calendars = state.calendars.filter((candidate) => candidate !== account);
    return gone;
  },
  listCalendarCalendars: (call) => ok({ calendars: findCalendar(call).calendars }),
  setCalendarsInUse: (call) => {
    const account = findCalendar(call);
    const inUse = objectBody(call).in_use;
    if (!Array.isArray(inUse) || inUse.some((id) => !account.calendars.some((calendar) => calendar.id === id))) {
      throw new HttpFailure(422, "Choose a calendar from the current list.", "calendar.selection");
    }
    for (const calendar of account.calendars) calendar.in_use = inUse.includes(calendar.id);
    return ok({ calendars: account.calendars });
  },
  getCalendarGrants: (call) => ok({ grants: findCalendar(call).grants }),
  setCalendarGrants: (call) => {
    const account = findCalendar(call);
    const body = objectBody(call);
    const grants: Record<string, string[]> = {};
    for (const [agent, permissions] of Object.entries(body)) {
      if (!Array.isArray(permissions) || permissions.some((permission) => !CALENDAR_PERMISSIONS.includes(permission as string))) {
        throw new HttpFailure(422, "Choose a listed calendar permission and try again.", "calendar.grants");
      }
      if (permissions.length > 0) grants[agent] = [...new Set(permissions as string[])];
    }
    account.grants = grants;
    return ok({ grants });
  },
  getCalendarAudit: (call) => {
    const limit = Number(call.query.get("limit") ?? "50");
    return ok({ entries: findCalendar(call).audit.slice(0, Number.isInteger(limit) && limit > 0 ? limit : 50) });
  },

  listMailAccounts: (call) => ok({ accounts: stateOf(call.store).mail.map(mailRow) }),
  createMailFromConnection: (call) => {
    const state = stateOf(call.store);
    const body = objectBody(call);
    const connection = findConnection(state, body.connection_id, "calendar.connection");
    if (!(connection.toolkit in MAIL_TOOLKIT_PROVIDER)) throw new HttpFailure(422, "This sign-in does not include email.");
    const displayName = typeof body.display_name === "string" ? body.display_name.trim() : "";
    return { status: 201, body: mailRow(mailFromConnection(state, connection, displayName)) };
  },
  mailAutoconfig: (call) => {
    const domain = (call.query.get("domain") ?? "").trim().toLowerCase();
    if (!/^[a-z0-9-]+(\.[a-z0-9-]+)+$/.test(domain)) throw new HttpFailure(422, "domain must be a mail domain");
    if (["gmail.com", "googlemail.com", "example.org"].includes(domain)) {
      return ok({ provider: "google", imap: { host: "imap.gmail.com", port: 993, ssl: true }, smtp: { host: "smtp.gmail.com", port: 465, ssl: true } });
    }
    if (["outlook.com", "hotmail.com", "live.com", "contoso.example"].includes(domain)) {
      return ok({ provider: "microsoft", imap: { host: "outlook.office365.com", port: 993, ssl: true }, smtp: { host: "smtp.office365.com", port: 587, ssl: false } });
    }
    if (domain.startsWith("unknown.") || unreachable(domain)) throw new HttpFailure(404, `No settings found for ${domain}`);
    return ok({ provider: null, imap: { host: `imap.${domain}`, port: 993, ssl: true }, smtp: { host: `smtp.${domain}`, port: 587, ssl: false } });
  },
  createMailAccount: (call) => {
    const state = stateOf(call.store);
    const body = objectBody(call);
    const address = (text(body, "address") ?? "").trim();
    if (!/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(address)) throw new HttpFailure(422, "Enter a full email address.");
    const password = text(body, "password") ?? "";
    if (password === "") throw new HttpFailure(422, "Enter the app password.");
    const account: MailAccount = {
      id: nextId(state, "mail"),
      address,
      display_name: (text(body, "display_name", false) ?? "").trim(),
      provider: "imap",
      connection_id: null,
      settings: serverSettings(body, true),
      last_test_ok: null,
      last_test_at: null,
      grants: {},
      audit: [],
      password,
    };
    state.mail.push(account);
    return { status: 201, body: mailRow(account) };
  },
  updateMailAccount: (call) => {
    const account = findMail(call);
    const body = objectBody(call);
    const password = text(body, "password", false);
    if (password !== undefined && password !== "") account.password = password;
    const displayName = text(body, "display_name", false);
    if (displayName !== undefined) account.display_name = displayName.trim();
    account.settings = serverSettings(body, false) ?? account.settings;
    return ok(mailRow(account));
  },
  deleteMailAccount: (call) => {
    const state = stateOf(call.store);
    const account = findMail(call);
    state.mail = state.mail.filter((candidate) => candidate !== account);
    return gone;
  },
  testMailAccount: (call) => {
    const state = stateOf(call.store);
    const account = findMail(call);
    let reply: Record<string, unknown>;
    if (account.connection_id !== null) {
      const connection = state.connections.find((candidate) => candidate.id === account.connection_id);
      const healthy = connection?.status === "active";
      reply = { imap: null, smtp: null, api: { ok: healthy }, needs_reconnect: !healthy, error: healthy ? null : "The sign-in needs reconnecting." };
    } else {
      const refused = account.password === "wrong password";
      const down = unreachable(domainOf(account.address)) || unreachable(account.settings?.imap_host ?? "");
      const imapError = down ? `Couldn't reach ${account.settings?.imap_host ?? "the IMAP server"}` : refused ? "Login failed: check the password" : null;
      const smtpError = down ? `Couldn't reach ${account.settings?.smtp_host ?? "the SMTP server"}` : refused ? "Authentication failed" : null;
      reply = {
        imap: { ok: imapError === null, error: imapError },
        smtp: { ok: smtpError === null, error: smtpError },
        api: null,
        needs_reconnect: false,
        error: null,
      };
    }
    const passed = account.connection_id !== null ? (reply.api as { ok: boolean }).ok : (reply.imap as { ok: boolean }).ok && (reply.smtp as { ok: boolean }).ok;
    account.last_test_ok = passed;
    account.last_test_at = new Date().toISOString();
    return ok(reply);
  },
  setMailGrants: (call) => {
    const account = findMail(call);
    account.grants = mailGrants(call.body);
    return ok(mailRow(account));
  },
  getMailAudit: (call) => {
    const limit = Number(call.query.get("limit") ?? "30");
    return ok({ audit: findMail(call).audit.slice(0, Number.isInteger(limit) && limit > 0 ? Math.min(limit, 30) : 30) });
  },
};
