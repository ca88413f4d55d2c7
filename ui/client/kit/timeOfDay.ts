// The one reader of a time of day ("09:00", "9:00") into minutes after midnight.

const TIME = /^(\d{1,2}):(\d{2})$/;
const TWO_DIGIT_TIME = /^\d{2}:\d{2}$/;

export const MINUTES_PER_DAY = 24 * 60;

/**
 * Minutes after midnight for "H:MM" or "HH:MM" (hours 0 to 23, minutes 00 to 59),
 * or null for anything else ("25:99", "24:00", "9", " 9:00"). With `twoDigitHours`
 * only "HH:MM" is taken, as in the routine's time field.
 */
export function parseTimeOfDay(text: string, options: { twoDigitHours?: boolean } = {}): number | null {
  if (typeof text !== "string") return null;
  if (options.twoDigitHours && !TWO_DIGIT_TIME.test(text)) return null;
  const match = TIME.exec(text);
  if (!match) return null;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  if (hours > 23 || minutes > 59) return null;
  return hours * 60 + minutes;
}

/** "HH:MM" for minutes after midnight (taken modulo a day). */
export function formatTimeOfDay(minutes: number): string {
  const within = ((Math.trunc(minutes) % MINUTES_PER_DAY) + MINUTES_PER_DAY) % MINUTES_PER_DAY;
  return `${String(Math.floor(within / 60)).padStart(2, "0")}:${String(within % 60).padStart(2, "0")}`;
}
