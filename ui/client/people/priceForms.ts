// What the price, package, grant and person forms send, and how prices read in a list.
// Amounts are exact integers (see usageNumbers); a field someone empties is sent as
// null, so a cleared cache price really goes back to the input price and a cleared
// markup to the default.

import { formatMoney, moneyNumber, NumberInputError, parseMoney, parsePercent, parseStorageGb, percentNumber } from "./usageNumbers";

export class PriceFormError extends Error {}

const SERVICE_UNITS: Record<string, string> = {
  dictation: "per minute of audio",
  speech: "per million characters",
  search: "per 1,000 searches",
  decision: "per 1,000 requests",
};

export function serviceUnit(kind: string): string {
  return SERVICE_UNITS[kind] ?? "";
}

function field(typed: string, name: string, read: (text: string) => number, required: boolean): number | null {
  if (typed.trim() === "") {
    if (required) throw new PriceFormError(`${name} is required`);
    return null;
  }
  try {
    return read(typed);
  } catch (error) {
    if (error instanceof NumberInputError) throw new PriceFormError(`${name} is not a valid number`);
    throw error;
  }
}

export interface ModelPriceForm {
  input: string;
  output: string;
  cached_input: string;
  cache_write: string;
  markup: string;
}

export function modelPriceBody(form: ModelPriceForm): Record<string, number | null> {
  return {
    input: field(form.input, "Input", parseMoney, true),
    output: field(form.output, "Output", parseMoney, true),
    cached_input: field(form.cached_input, "Cached input", parseMoney, false),
    cache_write: field(form.cache_write, "Cache write", parseMoney, false),
    markup_bp: field(form.markup, "Markup (%)", parsePercent, false),
  };
}

export function servicePriceBody(form: { price: string; markup: string }): Record<string, number | null> {
  return { unit_price: field(form.price, "Price", parseMoney, true), markup_bp: field(form.markup, "Markup (%)", parsePercent, false) };
}

/** What the price form starts from: the stored numbers as typed text. */
export function priceText(micros: unknown): string {
  return typeof micros === "number" ? moneyNumber(micros) : "";
}

export function markupText(basisPoints: unknown): string {
  return typeof basisPoints === "number" ? percentNumber(basisPoints) : "";
}

export function defaultMarkupBody(typed: string): { usage_default_markup_bp: number } {
  try {
    return { usage_default_markup_bp: parsePercent(typed) };
  } catch {
    throw new PriceFormError("Default markup is not a valid percentage");
  }
}

export function grantAmount(typed: string): number {
  let amount: number;
  try {
    amount = parseMoney(typed);
  } catch {
    throw new PriceFormError("Grant amount is not a valid amount");
  }
  if (amount <= 0) throw new PriceFormError("Grant amount must be more than 0");
  return amount;
}

export interface PackageForm {
  name: string;
  blurb: string;
  monthly_price: string;
  usage_allowance: string;
  storage: string;
}

export function packageBody(form: PackageForm): Record<string, unknown> {
  if (form.name.trim() === "") throw new PriceFormError("Name is required");
  const money = (typed: string, name: string, required: boolean) => field(typed, name, parseMoney, required) ?? 0;
  let storage = 0;
  if (form.storage.trim() !== "") {
    try {
      storage = parseStorageGb(form.storage);
    } catch (error) {
      throw new PriceFormError((error as Error).message);
    }
  }
  return {
    name: form.name.trim(),
    blurb: form.blurb.trim(),
    monthly_price: money(form.monthly_price, "Monthly price ($, shown to people)", false),
    usage_allowance: money(form.usage_allowance, "Usage allowance ($ per period)", true),
    storage_bytes: storage,
  };
}

export interface Package {
  id: string;
  name: string;
  blurb?: string;
  monthly_price?: number;
  usage_allowance?: number;
  storage_bytes?: number;
  archived_at?: string | null;
}

export function packageLine(pack: Package): string {
  const gigabytes = Math.floor((pack.storage_bytes ?? 0) / 1_000_000_000);
  const line = `${formatMoney(pack.usage_allowance ?? 0)} of usage per period · ${gigabytes} GB`;
  return pack.blurb ? `${line} · ${pack.blurb}` : line;
}

export interface ModelPrice {
  provider_id: string;
  provider_name?: string;
  model: string;
  priced?: boolean;
  input?: number | null;
  output?: number | null;
  cached_input?: number | null;
  cache_write?: number | null;
  markup_bp?: number | null;
  events_30d?: number;
  estimated_share?: number;
  reported_vs_computed?: { provider_reported_cost?: number | null; computed_cost?: number | null } | null;
}

export function modelPriceLine(price: ModelPrice): string {
  if (!price.priced || typeof price.input !== "number" || typeof price.output !== "number") return "No price yet";
  let line = `${formatMoney(price.input)} in · ${formatMoney(price.output)} out`;
  if (typeof price.cached_input === "number") line += ` · ${formatMoney(price.cached_input)} cached input`;
  if (typeof price.cache_write === "number") line += ` · ${formatMoney(price.cache_write)} cache write`;
  line += " per million tokens";
  if (typeof price.markup_bp === "number") line += ` · ${percentNumber(price.markup_bp)}% markup`;
  return line;
}

/** The limit of teams a person may create: 0 to 100, or null (the default) when empty. */
export function teamLimit(typed: string): number | null {
  const text = typed.trim();
  if (text === "") return null;
  if (!/^\d+$/.test(text) || Number(text) > 100) throw new PriceFormError("The limit is a whole number from 0 to 100");
  return Number(text);
}
