export const SEND_LIMIT_MIN = 1;
export const SEND_LIMIT_MAX = 500;

/**
 * The send limit a typed value commits, or null when nothing is to be written: the
 * text read as a whole number (anything else counts as the least), kept within the
 * server's range, and only when it differs from the saved limit.
 */
export function committedSendLimit(typed: string, saved: number): number | null {
  const parsed = Number.parseInt(typed.trim(), 10);
  const limit = Number.isNaN(parsed) ? SEND_LIMIT_MIN : Math.min(SEND_LIMIT_MAX, Math.max(SEND_LIMIT_MIN, parsed));
  return limit === saved ? null : limit;
}
