export const SPEED_MIN = 0.6;
export const SPEED_MAX = 1.4;
export const SPEED_STEP = 0.05;

/** The stored speaking speed; anything that is not a number counts as 1. */
export function storedSpeed(value: unknown): number {
  const number = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : Number.NaN;
  return Number.isFinite(number) ? Math.min(SPEED_MAX, Math.max(SPEED_MIN, number)) : 1;
}

/** Speeds are saved and shown with two decimals: 0.6 is "0.60". */
export function speedText(speed: number): string {
  return speed.toFixed(2);
}
