// Which message auto read-aloud plays: never what was already there when the
// conversation opened, but a reply that was still streaming then is read once
// it is stored.
import type { FeedRow } from "./types";

const collapse = (text: string) => text.replace(/\s+/g, " ").trim();

/** Whether a streamed text and a stored message are the same reply. */
export function sameReply(streamed: string, stored: string): boolean {
  const s = collapse(streamed);
  const m = collapse(stored);
  if (s === "" || m === "") return false;
  if (s === m) return true;
  if (s.length >= 40 && m.startsWith(s.slice(0, 200))) return true;
  return m.length >= 12 && s.endsWith(m.slice(-200));
}

function newestMessageIds(rows: readonly FeedRow[]): number[] {
  const ids: number[] = [];
  for (const row of rows) if (row.id !== null && ids.at(-1) !== row.id) ids.push(row.id);
  return ids;
}

/**
 * The baseline once the history has loaded: the newest message id, or the one
 * before it when the newest is the reply that was streaming as the history arrived.
 */
export function autoReadBaseline(rows: readonly FeedRow[], streamingText: string | null): number {
  const ids = newestMessageIds(rows);
  const newest = ids.at(-1);
  if (newest === undefined) return 0;
  if (streamingText) {
    const text = rows.filter((row) => row.id === newest).map((row) => row.speakText)[0] ?? "";
    if (sameReply(streamingText, text)) return ids.at(-2) ?? 0;
  }
  return newest;
}

/** The newest speakable row above the baseline, or null. */
export function nextAutoRead(rows: readonly FeedRow[], baseline: number): FeedRow | null {
  for (let index = rows.length - 1; index >= 0; index -= 1) {
    const row = rows[index]!;
    if (row.id === null || row.id <= baseline) return null;
    if (row.speakable) return row;
  }
  return null;
}
