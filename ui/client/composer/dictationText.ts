/** What dictation remembers of the box: the text it writes after, and what it wrote last. */
export interface DictationBase {
  base: string | null;
  written: string | null;
}

export const NO_BASE: DictationBase = { base: null, written: null };

/**
 * The box's text after a transcript: the text from before dictation, a space and the
 * words (the words alone when there was none). An edit by the person meanwhile becomes
 * the new base; a final transcript after the person emptied the box is dropped (null).
 */
export function applyTranscript(
  state: DictationBase,
  current: string,
  transcript: string,
  final: boolean,
): { state: DictationBase; text: string | null } {
  let base = state.base ?? current;
  if (state.written !== null && current !== state.written) {
    if (final && current.trim() === "") return { state: NO_BASE, text: null };
    base = current;
  }
  const text = base === "" ? transcript : transcript === "" ? base : `${base} ${transcript}`;
  return { state: { base, written: text }, text };
}
