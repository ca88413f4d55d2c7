/** Snapshot retention as typed: a whole number of days from 0 to 365; anything else reads as 0. */
export function retentionDays(text: string): string {
  const trimmed = text.trim();
  if (!/^-?\d+$/.test(trimmed)) return "0";
  return String(Math.min(365, Math.max(0, Number.parseInt(trimmed, 10))));
}
