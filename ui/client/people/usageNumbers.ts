// The exact numbers of usage and prices. Money travels as whole millionths of a dollar,
// markups as basis points (hundredths of a percent) and storage as bytes; typed text is
// read digit by digit into integers, never through a float, so "1.15" is 1150000 and not
// 1149999.

const MICROS_DIGITS = 6;
const BASIS_DIGITS = 2;
const GB = 1_000_000_000;
const MB = 1_000_000;

/** What a typed number was meant to be, as the error texts name it. */
type NumberKind = "amount" | "percentage";

export class NumberInputError extends Error {}

function readScaled(typed: string, digits: number, what: NumberKind): number {
  const text = typed.trim();
  const match = /^(\d+)(?:\.(\d+))?$/.exec(text);
  if (!match || (match[2] ?? "").length > digits) throw new NumberInputError(`Not a valid ${what}: "${typed}"`);
  const whole = BigInt(match[1]!);
  const fraction = BigInt((match[2] ?? "").padEnd(digits, "0") || "0");
  const scaled = whole * 10n ** BigInt(digits) + fraction;
  if (scaled > BigInt(Number.MAX_SAFE_INTEGER)) throw new NumberInputError(`${what} is too large: "${typed}"`);
  return Number(scaled);
}

/** Dollars as typed ("12", "0.000001") into millionths. */
export function parseMoney(typed: string): number {
  return readScaled(typed, MICROS_DIGITS, "amount");
}

/** A percentage as typed ("12.5") into basis points (1250). */
export function parsePercent(typed: string): number {
  return readScaled(typed, BASIS_DIGITS, "percentage");
}

function scaledText(value: number, digits: number): string {
  if (!Number.isSafeInteger(value) || value < 0) throw new NumberInputError(`Not a whole non-negative amount: ${value}`);
  const unit = 10 ** digits;
  const fraction = String(value % unit).padStart(digits, "0").replace(/0+$/, "");
  const whole = String(Math.floor(value / unit));
  return fraction === "" ? whole : `${whole}.${fraction}`;
}

/** Millionths as dollars without trailing zeros: 1150000 → "1.15" (no sign, no dollar). */
export function moneyNumber(micros: number): string {
  return scaledText(micros, MICROS_DIGITS);
}

/** Millionths shown with the dollar sign: "$1.15". */
export function formatMoney(micros: number): string {
  return `$${moneyNumber(micros)}`;
}

/** A result that may be below zero (a margin): the sign goes before the dollar sign. */
export function formatSignedMoney(micros: number): string {
  return micros < 0 ? `-${formatMoney(-micros)}` : formatMoney(micros);
}

/** Basis points as a percentage number: 1250 → "12.5". */
export function percentNumber(basisPoints: number): string {
  return scaledText(basisPoints, BASIS_DIGITS);
}

/** Whole gigabytes as typed into bytes. */
export function parseStorageGb(typed: string): number {
  const text = typed.trim();
  if (!/^\d+$/.test(text)) throw new NumberInputError("Storage must be a whole number of GB");
  const bytes = BigInt(text) * BigInt(GB);
  if (bytes > BigInt(Number.MAX_SAFE_INTEGER)) throw new NumberInputError("Storage is too large");
  return Number(bytes);
}

/** Bytes in a unit, truncated to one decimal, without ".0". */
function inUnit(bytes: number, unit: number): string {
  const tenths = Math.floor(Math.max(0, bytes) / (unit / 10));
  const whole = Math.floor(tenths / 10);
  const tenth = tenths % 10;
  return tenth === 0 ? String(whole) : `${whole}.${tenth}`;
}

/** "1.5 GB", "999.9 MB": gigabytes from one gigabyte up, else megabytes. */
export function formatStorage(bytes: number): string {
  return bytes >= GB ? `${inUnit(bytes, GB)} GB` : `${inUnit(bytes, MB)} MB`;
}

/** "120 of 500 MB", "1.2 of 5 GB", or each part in its own unit ("20 MB of 5 GB"). */
export function formatUsedOfCap(used: number, cap: number): string {
  if (cap < GB) return `${inUnit(used, MB)} of ${inUnit(cap, MB)} MB`;
  if (used >= GB / 10) return `${inUnit(used, GB)} of ${inUnit(cap, GB)} GB`;
  return `${formatStorage(used)} of ${formatStorage(cap)}`;
}

/** The storage meter's width from 0 to 100: no cap reads empty, a cap of zero full once anything is stored. */
export function storagePercent(used: number, cap: number | null | undefined): number {
  if (cap === null || cap === undefined) return 0;
  if (!(cap > 0)) return used > 0 ? 100 : 0;
  return Math.min(100, Math.max(0, Math.floor((used * 100) / cap)));
}

const shortDay = (iso: string, withYear: boolean) =>
  new Date(iso).toLocaleDateString(undefined, withYear ? { month: "short", day: "numeric", year: "numeric" } : { month: "short", day: "numeric" });

/** A billing period: "Mar 3, 2026 to Apr 3, 2026". */
export function formatPeriod(start: string, end: string): string {
  return `${shortDay(start, true)} to ${shortDay(end, true)}`;
}

/** A report's range: "Mar 3 – Apr 3, 2026". */
export function formatRange(start: string, end: string): string {
  return `${shortDay(start, false)} – ${shortDay(end, false)}, ${new Date(end).getFullYear()}`;
}

const MONTH = new Intl.DateTimeFormat("en-US", { month: "long", year: "numeric", timeZone: "UTC" });

/** A calendar month as accounted, in UTC: "March 2026". */
export function formatMonth(start: string): string {
  return MONTH.format(new Date(start));
}

export function formatResetDay(iso: string): string {
  return `Resets ${shortDay(iso, false)}`;
}
