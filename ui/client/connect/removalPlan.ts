import type { TranslateFunction } from "../i18n/types";
import { listOf } from "../toolServers/records";

/** The account a person asked to remove, and the sign-in it came from, if any. */
export interface RemovalSubject {
  label: string;
  kind: "email" | "calendar";
  id: string;
  /** A sign-in account's provider and address; absent for IMAP and CalDAV accounts. */
  provider?: "google" | "microsoft";
  address?: string;
}

/** What the removal reads and deletes (the API client's operations, or a recording one). */
export interface RemovalApi {
  listMailAccounts(): Promise<unknown>;
  listConnections(): Promise<unknown>;
  listCalendarAccounts(): Promise<unknown>;
  listMcpServers(): Promise<unknown>;
  disconnectMcpServer(id: string): Promise<unknown>;
  deleteCalendarAccount(id: string): Promise<unknown>;
  deleteMailAccount(id: string): Promise<unknown>;
}

/** Everything that goes with the account, and whether some of it could not be read. */
export interface RemovalPlan {
  mail: string[];
  calendars: string[];
  servers: string[];
  /** A list could not be read: more may hang on the sign-in than the plan names. */
  incomplete: boolean;
}

const MAIL_PROVIDER = { google: "gmail", microsoft: "outlook" } as const;

const lower = (value: unknown) => (typeof value === "string" ? value.toLowerCase() : "");
const idOf = (row: Record<string, unknown>) => (typeof row.id === "string" ? row.id : "");

/** Gathers what hangs on the account's sign-in; an account without one takes only itself. */
export async function gatherRemoval(subject: RemovalSubject, api: RemovalApi): Promise<RemovalPlan> {
  const plan: RemovalPlan = { mail: [], calendars: [], servers: [], incomplete: false };
  const own = subject.kind === "email" ? plan.mail : plan.calendars;
  if (subject.provider && subject.address !== undefined) {
    const address = subject.address.toLowerCase();
    const read = async (list: () => Promise<unknown>, member: string) => {
      try {
        return listOf(await list(), member);
      } catch {
        plan.incomplete = true;
        return [];
      }
    };
    const [mail, connections, calendars, servers] = await Promise.all([
      read(() => api.listMailAccounts(), "accounts"),
      read(() => api.listConnections(), "connections"),
      read(() => api.listCalendarAccounts(), "accounts"),
      read(() => api.listMcpServers(), "servers"),
    ]);
    const mailProvider = MAIL_PROVIDER[subject.provider];
    plan.mail.push(...mail.filter((row) => row.provider === mailProvider && lower(row.address) === address).map(idOf));
    const signIns = new Set(connections.filter((row) => row.provider === subject.provider && lower(row.address) === address).map(idOf));
    const usesSignIn = (row: Record<string, unknown>) => typeof row.connection_id === "string" && signIns.has(row.connection_id);
    plan.calendars.push(...calendars.filter(usesSignIn).map(idOf));
    plan.servers.push(...servers.filter(usesSignIn).map(idOf));
  }
  if (!own.includes(subject.id)) own.push(subject.id);
  return plan;
}

/** "a", "a and b", "a, b and c", in the person's language. */
function joined(items: readonly string[], t: TranslateFunction): string {
  if (items.length <= 1) return items[0] ?? "";
  return t("connect.remove.also", { first: items.slice(0, -1).join(", "), last: items[items.length - 1]! });
}

/** The sentences of the removal question under its title. */
export function removalQuestion(subject: RemovalSubject, plan: RemovalPlan, t: TranslateFunction): string[] {
  const parts = [
    { tab: "email", loss: "connect.remove.email", has: plan.mail.length > 0 },
    { tab: "calendar", loss: "connect.remove.calendar", has: plan.calendars.length > 0 },
    { tab: "connected", loss: "connect.remove.files", has: plan.servers.length > 0 },
  ] as const;
  const sentences: string[] = [];
  const otherTabs = parts.filter((part) => part.has && part.tab !== subject.kind).map((part) => t(`settings.tab.${part.tab}`));
  if (otherTabs.length > 0) sentences.push(t("connect.remove.warning", { tabs: joined(otherTabs, t) }));
  const own = parts.find((part) => part.tab === subject.kind)!;
  // A sign-in account's loss is what goes with it from the other tabs; an account of its
  // own loses only itself.
  const losses = subject.provider ? parts.filter((part) => part.has && part.tab !== subject.kind) : [own];
  if (losses.length > 0) sentences.push(t("connect.remove.loss", { loss: t("connect.remove.and", { list: joined(losses.map((part) => t(part.loss)), t) }) }));
  // "Nothing else" only when every list was read; otherwise the question says it could not tell.
  if (plan.incomplete) sentences.push(t("connect.remove.unchecked"));
  else if (losses.length === 0) sentences.push(t("connect.remove.loss", { loss: t("connect.remove.none") }));
  return sentences;
}

/**
 * Removes what the plan names, one after the other: a sign-in's tool systems, then its
 * calendar accounts, then its mailboxes; an account without a sign-in by its own delete.
 * The first failure stops the removal and is thrown, so nothing is reported as gone that
 * is still there.
 */
export async function runRemoval(subject: RemovalSubject, plan: RemovalPlan, api: RemovalApi, ownDelete: () => Promise<unknown>): Promise<void> {
  if (!subject.provider) {
    await ownDelete();
    return;
  }
  for (const id of plan.servers) await api.disconnectMcpServer(id);
  for (const id of plan.calendars) await api.deleteCalendarAccount(id);
  for (const id of plan.mail) await api.deleteMailAccount(id);
}
