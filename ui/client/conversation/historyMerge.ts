import { isPlainObject } from "../kit/isPlainObject";
import type { Message } from "./types";

/** One page of history as the server answers it: rows oldest first, and whether older rows exist. */
export interface HistoryPage {
  messages: readonly Message[];
  hasMore: boolean;
}

export const PAGE_SIZE = 50;

/** Reads a page the way the server may send it: an object with `messages` and `has_more`, or a bare list. */
export function readHistoryPage(body: unknown): HistoryPage {
  if (Array.isArray(body)) return { messages: body as Message[], hasMore: false };
  if (isPlainObject(body)) {
    const messages = Array.isArray(body.messages) ? (body.messages as Message[]) : [];
    return { messages, hasMore: body.has_more === true };
  }
  return { messages: [], hasMore: false };
}

const storedId = (message: Message): number | null => (typeof message.id === "number" ? message.id : null);

interface Held {
  messages: readonly Message[];
  hasMore: boolean;
}

/**
 * Merges the newest page into what is held. Older rows already loaded stay in
 * front of it, local echoes give way to the stored rows, and when nothing
 * visibly changed the old list is kept so finished rows need not re-render.
 */
export function mergeNewestPage(held: Held, page: HistoryPage): Held {
  if (page.messages.length === 0) return { messages: [], hasMore: false };
  const first = storedId(page.messages[0]!);
  const older =
    first === null
      ? []
      : held.messages.filter((message) => {
          const id = storedId(message);
          return id !== null && id < first;
        });
  const hasMore = older.length === 0 ? page.hasMore : held.hasMore;
  const merged = [...older, ...page.messages];
  const last = (list: readonly Message[]) => (list.length ? storedId(list[list.length - 1]!) : null);
  if (merged.length === held.messages.length && last(merged) !== null && last(merged) === last(held.messages)) {
    return { messages: held.messages, hasMore };
  }
  return { messages: merged, hasMore };
}

/** The oldest stored id held, where the next older page starts; null when none is held. */
export function oldestStoredId(messages: readonly Message[]): number | null {
  let oldest: number | null = null;
  for (const message of messages) {
    const id = storedId(message);
    if (id !== null && (oldest === null || id < oldest)) oldest = id;
  }
  return oldest;
}

/** Puts an older page in front; returns the new list, `hasMore` and how many rows came. */
export function mergeOlderPage(held: Held, page: HistoryPage): Held & { added: number } {
  if (page.messages.length === 0) return { messages: held.messages, hasMore: false, added: 0 };
  const oldest = oldestStoredId(held.messages);
  // A page that overlaps what is held (a row stored meanwhile) must not show a row twice.
  const fresh = page.messages.filter((message) => {
    const id = storedId(message);
    return oldest === null || id === null || id < oldest;
  });
  return { messages: [...fresh, ...held.messages], hasMore: page.hasMore, added: fresh.length };
}
