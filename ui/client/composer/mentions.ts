export interface MentionCandidate {
  id: string;
  name: string;
  avatar?: string | null;
  note?: string;
}

const MAX_MENTIONS = 8;

/**
 * The mention being typed at the caret: the word before it (back to the last whitespace)
 * when it starts with "@", and the candidates whose names contain the rest of it.
 */
export function mentionAt(
  text: string,
  caret: number,
  candidates: readonly MentionCandidate[],
): { start: number; end: number; items: MentionCandidate[] } | null {
  const before = text.slice(0, caret);
  const start = Math.max(before.lastIndexOf(" "), before.lastIndexOf("\n"), before.lastIndexOf("\t")) + 1;
  const word = before.slice(start);
  if (!word.startsWith("@")) return null;
  const query = word.slice(1).toLowerCase();
  const items = candidates.filter((candidate) => candidate.name.toLowerCase().includes(query)).slice(0, MAX_MENTIONS);
  return { start, end: caret, items };
}
