/** What the composer may do while the agent works: queue the text, or nothing at all. */
export interface ComposerMode {
  queueable: boolean;
  blocked: boolean;
}

export interface ComposerSituation {
  busy: boolean;
  /** A reply that may go now although the agent is busy. */
  sendNow: boolean;
  canQueue: boolean;
  hasFiles: boolean;
}

export function composerMode({ busy, sendNow, canQueue, hasFiles }: ComposerSituation): ComposerMode {
  const queueable = busy && canQueue && !sendNow;
  const blocked = busy && !sendNow && (hasFiles || !queueable);
  return { queueable, blocked };
}

/** The last segment of a path or address, percent-decoded where it decodes. */
function lastSegment(line: string): string {
  const segment = line.replace(/[\\/]+$/, "").split(/[\\/]/).pop() ?? "";
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

/**
 * Whether files pasted together with plain text are attached: when the text is empty, or
 * when every non-empty line of it names one of the files (a file manager copies the
 * file's path or address along with the file). Otherwise the paste is ordinary text that
 * happens to carry a file (a picture of the copied text, say) and stays text.
 */
export function attachesPastedFiles(plainText: string, fileNames: readonly string[]): boolean {
  if (fileNames.length === 0) return false;
  const lines = plainText.split(/\r?\n/).map((line) => line.trim()).filter((line) => line !== "");
  if (lines.length === 0) return true;
  const names = new Set(fileNames);
  return lines.every((line) => names.has(lastSegment(line)));
}

/**
 * The files a draft holds after a send that did not go: the files taken for it come
 * back, followed by any the person added meanwhile, so nothing is dropped either way.
 */
export function restoreFiles(taken: readonly File[], current: readonly File[]): File[] {
  const kept = [...taken];
  for (const file of current) if (!kept.includes(file)) kept.push(file);
  return kept;
}
