import type { Forwarded } from "./types";

/** "→ passed to …" under a reply the agent handed to the work that asked for it. */
export interface ForwardedNote {
  key: string;
  messageId: number;
  title: string;
}

/**
 * Keeps a note when a forwarded answer belongs to a reply sent from here
 * (`replies`: request id → the id of the message it answered). A second
 * forwarding with the same key only updates the title.
 */
export function noteForwarded(
  notes: readonly ForwardedNote[],
  forwarded: Forwarded,
  replies: ReadonlyMap<string, number>,
): readonly ForwardedNote[] {
  const messageId = replies.get(forwarded.requestId);
  if (messageId === undefined) return notes;
  const key = forwarded.requestId || forwarded.waitingSessionId;
  const title = forwarded.waitingSessionTitle;
  const existing = notes.find((note) => note.key === key);
  if (existing) return existing.title === title ? notes : notes.map((note) => (note === existing ? { ...note, title } : note));
  return [...notes, { key, messageId, title }];
}

/** The note's text: the work's title when known. */
export function forwardedNoteText(note: ForwardedNote, t: (key: string, values?: Record<string, string>) => string): string {
  return note.title ? t("conversation.boundary.passedTo", { title: note.title }) : t("conversation.boundary.passedToAsker");
}
