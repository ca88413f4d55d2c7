/**
 * The address of an agent-supplied set-up step, when it may be opened: only https.
 * The agent names the page, so a plain-http or script address is never followed.
 */
export function setupLink(url: unknown): string | null {
  if (typeof url !== "string") return null;
  try {
    return new URL(url).protocol === "https:" ? url : null;
  } catch {
    return null;
  }
}
