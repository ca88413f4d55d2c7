/** One message that may show under the composer, with when it last changed. */
export interface ErrorLineEntry {
  text: string | null;
  changedAt: number;
}

/**
 * The one line under the composer. The candidates come in a fixed order (the
 * attachment error, the queue refusal, the local attachment notice, the voice
 * refusal, the read-aloud refusal); the one that changed most recently shows,
 * and on a tie the earlier one.
 */
export function composerErrorLine(entries: readonly ErrorLineEntry[]): string | null {
  let shown: ErrorLineEntry | null = null;
  for (const entry of entries) {
    if (!entry.text) continue;
    if (shown === null || entry.changedAt > shown.changedAt) shown = entry;
  }
  return shown?.text ?? null;
}
