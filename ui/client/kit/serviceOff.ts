/**
 * Whether a failed request means the feature is turned off on this server: the
 * status 503, or an error whose message begins with "503" (after an optional
 * "API error: "), as older error paths report it. A "503" elsewhere in a message
 * (an address, a count, a quoted subject) says nothing about the service.
 */
export function isServiceOff(error: unknown): boolean {
  if (error === null || typeof error !== "object") return typeof error === "string" && startsWith503(error);
  const { status, message } = error as { status?: unknown; message?: unknown };
  if (status === 503) return true;
  return typeof message === "string" && startsWith503(message);
}

function startsWith503(text: string): boolean {
  return /^(?:API error: )?503(?!\d)/.test(text);
}
