import { isPlainObject } from "../kit/isPlainObject";
import type { Connection, SignInProvider } from "../connect/pendingConnect";

export type MailPermission = "read" | "draft" | "send";
export const MAIL_PERMISSIONS: readonly MailPermission[] = ["read", "draft", "send"];

export interface MailGrant {
  perms: MailPermission[];
  send_limit_per_day: number;
  allowed_recipient_domains: string[];
}

export interface MailAccount {
  id: string;
  address: string;
  /** "gmail" or "outlook" for a sign-in's mailbox; anything else is IMAP. */
  provider: string;
  imap_host: string;
  last_test_ok: boolean | null;
  last_test_at: string | null;
  grants: Record<string, MailGrant>;
}

/** A new agent's entry: nothing allowed yet, twenty sends a day, no domain list. */
export const NEW_GRANT: MailGrant = { perms: [], send_limit_per_day: 20, allowed_recipient_domains: [] };

const text = (value: unknown) => (typeof value === "string" ? value : "");

function readGrant(value: unknown): MailGrant | null {
  if (!isPlainObject(value) || !Array.isArray(value.perms)) return null;
  const limit = value.send_limit_per_day;
  return {
    perms: MAIL_PERMISSIONS.filter((perm) => (value.perms as unknown[]).includes(perm)),
    send_limit_per_day: typeof limit === "number" && Number.isInteger(limit) ? limit : NEW_GRANT.send_limit_per_day,
    allowed_recipient_domains: Array.isArray(value.allowed_recipient_domains) ? value.allowed_recipient_domains.filter((domain): domain is string => typeof domain === "string") : [],
  };
}

export function readMailAccounts(answer: unknown): MailAccount[] {
  const rows = isPlainObject(answer) && Array.isArray(answer.accounts) ? answer.accounts.filter(isPlainObject) : [];
  return rows
    .filter((row) => text(row.id) !== "")
    .map((row) => {
      const grants: Record<string, MailGrant> = {};
      if (isPlainObject(row.grants)) {
        for (const [agent, value] of Object.entries(row.grants)) {
          const grant = readGrant(value);
          if (grant) grants[agent] = grant;
        }
      }
      return {
        id: text(row.id),
        address: text(row.address),
        provider: text(row.provider),
        imap_host: text(row.imap_host),
        last_test_ok: typeof row.last_test_ok === "boolean" ? row.last_test_ok : null,
        last_test_at: text(row.last_test_at) || null,
        grants,
      };
    });
}

/** The sign-in provider of a mailbox made from a sign-in, or null for IMAP. */
export function signInProviderOf(account: MailAccount): SignInProvider | null {
  return account.provider === "gmail" ? "google" : account.provider === "outlook" ? "microsoft" : null;
}

/** The sign-in behind a mailbox: the connection of its toolkit with its address. */
export function mailConnection(account: MailAccount, connections: readonly Connection[]): Connection | undefined {
  if (!signInProviderOf(account)) return undefined;
  const address = account.address.toLowerCase();
  return connections.find((connection) => connection.toolkit === account.provider && connection.address.toLowerCase() === address);
}

export function agentsWithAccess(account: MailAccount): number {
  return Object.values(account.grants).filter((grant) => grant.perms.length > 0).length;
}

/** The grants after ticking one permission: a missing agent gets a new entry first. */
export function toggledMailGrants(grants: Record<string, MailGrant>, agentId: string, perm: MailPermission, on: boolean): Record<string, MailGrant> {
  const entry = grants[agentId] ?? NEW_GRANT;
  const perms = on ? MAIL_PERMISSIONS.filter((candidate) => candidate === perm || entry.perms.includes(candidate)) : entry.perms.filter((candidate) => candidate !== perm);
  return { ...grants, [agentId]: { ...entry, perms } };
}

/** What is sent: every entry that still allows something. */
export function sentMailGrants(grants: Record<string, MailGrant>): Record<string, MailGrant> {
  return Object.fromEntries(Object.entries(grants).filter(([, grant]) => grant.perms.length > 0));
}

interface TestAnswer {
  imap?: { ok?: unknown; error?: unknown } | null;
  smtp?: { ok?: unknown; error?: unknown } | null;
  api?: { ok?: unknown } | null;
  needs_reconnect?: unknown;
  error?: unknown;
}

/**
 * What a mailbox's test says: null when it is healthy (a sign-in's mailbox when its
 * service answered, an IMAP one when both servers did), else what went wrong.
 */
export function testProblem(account: MailAccount, answer: unknown, needsReconnecting: string): string | null {
  const result = (isPlainObject(answer) ? answer : {}) as TestAnswer;
  const healthy = signInProviderOf(account) ? result.api?.ok === true : result.imap?.ok === true && result.smtp?.ok === true;
  if (healthy) return null;
  if (result.needs_reconnect === true) return needsReconnecting;
  return text(result.error) || text(result.imap?.error) || text(result.smtp?.error) || "";
}

/** The mailbox's connection among a finished sign-in's: the first mail one, else the first. */
export function mailConnectionOf(connections: readonly Connection[]): Connection | undefined {
  return connections.find((connection) => connection.toolkit === "gmail" || connection.toolkit === "outlook") ?? connections[0];
}

/** A failed request's text without the status in front ("422: Bad" → "Bad"). */
export function errorWords(error: unknown): string {
  const detail = (error as { detail?: unknown } | null)?.detail;
  if (typeof detail === "string" && detail !== "") return detail;
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return message.replace(/^(?:API error: )?\d{3}(?::\s*|\s+)/, "");
}
