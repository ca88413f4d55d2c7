/**
 * A token count in a few characters: 999, 1.5k, 12k, 1.2M. The rounding is done before
 * the unit is chosen, so 9,999 reads "10k" rather than "10.0k", and 999,999 reads "1.0M"
 * rather than "1000k". A missing or unreadable count is 0.
 */
export function short(count: unknown): string {
  const n = typeof count === "number" && Number.isFinite(count) && count > 0 ? Math.round(count) : 0;
  if (n < 1_000) return String(n);
  for (const [size, unit] of [
    [1_000, "k"],
    [1_000_000, "M"],
  ] as const) {
    const tenths = Math.round((n / size) * 10) / 10;
    if (tenths < 10) return `${tenths.toFixed(1)}${unit}`;
    const whole = Math.round(n / size);
    if (whole < 1_000) return `${whole}${unit}`;
  }
  return `${Math.round(n / 1_000_000_000)}G`;
}
