/**
 * The sign-in attempt a reload of the page can resume: one JSON object in session
 * storage. Storage that cannot be read or written never breaks a flow; the flow then
 * simply cannot resume after a reload.
 */

export const PENDING_CONNECT_KEY = "ovra_connect_pending";

/** A record older than this no longer counts: the server's attempt has run out. */
export const PENDING_CONNECT_LIFETIME_MS = 10 * 60 * 1000;

/** A record whose start request never answered is dropped after this long. */
export const PENDING_START_GRACE_MS = 30 * 1000;

export type SignInProvider = "google" | "microsoft";

export type ConnectSurface = "mail" | "calendar" | "files" | "team_calendar";

export interface Connection {
  id: string;
  provider: SignInProvider;
  toolkit: string;
  address: string;
  status: string;
}

export interface PendingConnect {
  /** The server's attempt id; empty while the start request has not answered. */
  attemptId: string;
  redirectUrl?: string;
  provider: SignInProvider;
  toolkit: string;
  replaces?: string | null;
  /** Absent counts as "mail". */
  surface?: ConnectSurface;
  done: Connection[];
  startedAt: number;
  /** Whatever the starting screen asked to keep with the attempt. */
  [remembered: string]: unknown;
}

/** The part of the browser's storage the record needs; a test passes a plain map. */
export type PendingStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

/** The page's session storage, or null where touching it throws (blocked storage). */
export function sessionStore(): PendingStorage | null {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
}

function quietly<T>(action: () => T, fallback: T): T {
  try {
    return action();
  } catch {
    return fallback;
  }
}

/**
 * The stored attempt, or null. Text that is not JSON is left alone (it may be
 * another version's record); a record without a text id, or past its lifetime, is
 * dropped so nothing resumes it later.
 */
export function readPendingConnect(storage: PendingStorage | null, now: number): PendingConnect | null {
  if (!storage) return null;
  const text = quietly(() => storage.getItem(PENDING_CONNECT_KEY), null);
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  const record = value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  const startedAt = typeof record?.startedAt === "number" && Number.isFinite(record.startedAt) ? record.startedAt : Number.NaN;
  const age = now - startedAt;
  const usable =
    record !== null &&
    typeof record.attemptId === "string" &&
    // An unknown start time cannot be shown to be recent.
    !Number.isNaN(age) &&
    age <= PENDING_CONNECT_LIFETIME_MS &&
    !(record.attemptId === "" && age > PENDING_START_GRACE_MS);
  if (!usable) {
    quietly(() => storage.removeItem(PENDING_CONNECT_KEY), undefined);
    return null;
  }
  return { ...record, done: Array.isArray(record.done) ? record.done : [] } as PendingConnect;
}

export function storePendingConnect(storage: PendingStorage | null, record: PendingConnect): void {
  if (!storage) return;
  quietly(() => storage.setItem(PENDING_CONNECT_KEY, JSON.stringify(record)), undefined);
}

/** Clears the record; given an id, only when the stored attempt is that one. */
export function clearPendingConnect(storage: PendingStorage | null, attemptId?: string): void {
  if (!storage) return;
  if (attemptId !== undefined) {
    const text = quietly(() => storage.getItem(PENDING_CONNECT_KEY), null);
    if (text === null) return;
    let stored: unknown;
    try {
      stored = (JSON.parse(text) as { attemptId?: unknown } | null)?.attemptId;
    } catch {
      return;
    }
    if (stored !== attemptId) return;
  }
  quietly(() => storage.removeItem(PENDING_CONNECT_KEY), undefined);
}
