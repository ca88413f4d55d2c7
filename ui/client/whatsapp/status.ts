// What an account's server state means to the person, first matching row wins.

export type Mode = "dedicated" | "self_chat" | "shared";
export type Tone = "ok" | "warn" | "bad" | "off";
export type StatusAction = "remove" | "resume" | "continue" | "link" | "none";

export interface WhatsAppAccount {
  account_id: string;
  label: string;
  mode: Mode;
  status: string;
  linked_number: string | null;
  owner_number?: string | null;
  owner_verified?: boolean;
  owner_paused?: boolean;
  disabled_paused?: boolean;
  agents?: { agent_id: string; is_default: boolean }[];
  approve_from_whatsapp?: boolean;
  send_all_approvals?: boolean;
  approvals_paused_until?: string | number | null;
}

export interface AccountStatus {
  word: string;
  tone: Tone;
  detail: string | null;
  action: StatusAction;
}

type Row = [(account: WhatsAppAccount, linkedBefore: boolean) => boolean, string, Tone, string | null, StatusAction];

const ROWS: Row[] = [
  [(a) => a.status === "banned", "status.banned", "bad", "status.bannedHint", "remove"],
  [(a) => a.status === "duplicate", "status.duplicate", "bad", "status.duplicateHint", "remove"],
  [(a) => a.owner_paused === true, "status.ownerPaused", "off", "status.ownerHint", "resume"],
  [(a) => a.disabled_paused === true, "paused", "off", "status.disabled", "none"],
  [(a) => a.status === "open" && a.mode === "dedicated" && a.owner_verified !== true, "status.unverified", "warn", "status.verify", "continue"],
  [(a) => a.status === "open", "connected", "ok", null, "none"],
  [(a, linked) => (a.status === "connecting" || a.status === "qr") && linked, "status.reconnecting", "warn", "status.reconnectingHint", "none"],
  [(a) => a.status === "connecting" || a.status === "qr" || a.status === "unpaired", "status.unlinked", "off", null, "continue"],
  [(a, linked) => a.status === "closed" && linked, "status.closed", "off", "status.closedHint", "link"],
  [(a) => a.status === "closed", "status.unlinked", "off", null, "continue"],
  [(a) => a.status === "logged_out", "status.loggedOut", "off", "status.loggedOutHint", "link"],
];

/** Word, tone, detail (catalog keys under "whatsapp.") and the one action offered. */
export function accountStatus(account: WhatsAppAccount): AccountStatus {
  const linkedBefore = account.linked_number !== null && account.linked_number !== undefined;
  const row = ROWS.find(([matches]) => matches(account, linkedBefore));
  if (!row) return { word: "status.unknown", tone: "off", detail: "status.unknownHint", action: "none" };
  const [, word, tone, detail, action] = row;
  return { word, tone, detail, action };
}

/** Where "Continue setup" picks up: verifying an open number, else linking it. */
export function continueStep(account: WhatsAppAccount): "verify" | "link" {
  return account.status === "open" ? "verify" : "link";
}

export const RETENTION_MIN = 7;
export const RETENTION_MAX = 365;

/** The days typed for keeping messages, or null when they are not a whole number in range. */
export function retentionDays(text: string): number | null {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const days = Number(trimmed);
  return days >= RETENTION_MIN && days <= RETENTION_MAX ? days : null;
}
