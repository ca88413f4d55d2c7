/**
 * The provider's sign-in address as the server handed it, when it is one we may
 * open: only an https address. Anything else (a script address, a data address, a
 * plain-http page, text that is no address) is refused, whether it came from the
 * start request, from storage after a reload, or is replayed to reopen the window.
 */
export function httpsSignInAddress(value: unknown): string | null {
  if (typeof value !== "string") return null;
  let parsed: URL;
  try {
    parsed = new URL(value);
  } catch {
    return null;
  }
  return parsed.protocol === "https:" && parsed.hostname !== "" ? parsed.href : null;
}
