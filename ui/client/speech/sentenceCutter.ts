/** A first piece must hold this many characters before it may end at a sentence. */
export const FIRST_CUT_AFTER = 15;
/** Later pieces are longer, so fewer requests follow the first. */
export const LATER_CUT_AFTER = 40;

/**
 * Cuts streamed reply text into pieces to speak: a cut falls after the first ".", "!" or
 * "?" that is followed by whitespace and lies past the first 15 characters (the first
 * piece) or 40 (later ones). Returns the pieces ready to speak and the text that waits
 * for more; what waits is spoken only when the reply ends.
 */
export function cutSentences(buffer: string, first: boolean): { pieces: string[]; rest: string } {
  const pieces: string[] = [];
  let rest = buffer;
  let isFirst = first;
  for (;;) {
    const after = isFirst ? FIRST_CUT_AFTER : LATER_CUT_AFTER;
    const pattern = /[.!?](?=\s)/g;
    pattern.lastIndex = after;
    const found = pattern.exec(rest);
    if (!found) break;
    const end = found.index + 1;
    const piece = rest.slice(0, end).trim();
    rest = rest.slice(end).replace(/^\s+/, "");
    if (piece) pieces.push(piece);
    isFirst = false;
  }
  return { pieces, rest };
}
