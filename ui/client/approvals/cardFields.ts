// How a card lays out what an approval would change. Pure: the card draws the
// result as text nodes, so nothing an agent or a model wrote can become markup.
import type { TranslateFunction } from "../i18n/types";
import { isPlainObject } from "../kit/isPlainObject";

const FIELD_ORDER = ["title", "start", "end", "repeats", "scope", "location", "description"];
const FIELD_LABELS: Record<string, string> = {
  title: "approvals.field.title",
  start: "approvals.field.start",
  end: "approvals.field.end",
  repeats: "approvals.field.repeats",
  scope: "approvals.field.scope",
  location: "approvals.field.location",
  description: "approvals.field.description",
  cancelled: "approvals.field.cancelled",
  calendar: "approvals.field.calendar",
};

/** A value as the card shows it: a line of text, a list, a list of fields, or indented JSON past three levels. */
export type ShownValue =
  | { kind: "text"; text: string }
  | { kind: "list"; items: ShownValue[] }
  | { kind: "fields"; fields: { label: string; value: ShownValue }[] }
  | { kind: "json"; text: string };

/** The record's fields in the card's order: the known ones first, then the others; the calendar's id never. */
export function orderedFields(fields: Record<string, unknown>): string[] {
  const keys = Object.keys(fields).filter((key) => key !== "calendar_id");
  const known = FIELD_ORDER.filter((key) => keys.includes(key));
  return [...known, ...keys.filter((key) => !FIELD_ORDER.includes(key))];
}

export function fieldLabel(key: string, t: TranslateFunction): string {
  return Object.hasOwn(FIELD_LABELS, key) ? t(FIELD_LABELS[key]!) : key;
}

const DATE = /^\d{4}-\d{2}-\d{2}$/;
const DATE_TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}/;

function dateText(value: string, locale: string | undefined): string | null {
  if (DATE.test(value)) {
    const [year, month, day] = value.split("-").map(Number) as [number, number, number];
    const date = new Date(Date.UTC(year, month - 1, day));
    if (Number.isNaN(date.getTime())) return null;
    return new Intl.DateTimeFormat(locale, { weekday: "short", day: "numeric", month: "short", timeZone: "UTC" }).format(date);
  }
  if (DATE_TIME.test(value)) {
    const date = new Date(value);
    if (Number.isNaN(date.getTime())) return null;
    return new Intl.DateTimeFormat(locale, { weekday: "short", day: "numeric", month: "short", hour: "2-digit", minute: "2-digit" }).format(date);
  }
  return null;
}

/** A text that holds a JSON object or array, parsed; anything else as it is. */
function unwrapJson(value: string): unknown {
  const trimmed = value.trim();
  if (!(trimmed.startsWith("{") || trimmed.startsWith("["))) return value;
  try {
    const parsed: unknown = JSON.parse(trimmed);
    return typeof parsed === "object" && parsed !== null ? parsed : value;
  } catch {
    return value;
  }
}

export function shownValue(key: string, raw: unknown, t: TranslateFunction, locale: string | undefined, depth = 0): ShownValue {
  const value = typeof raw === "string" ? unwrapJson(raw) : raw;
  if (value === undefined || value === null) return { kind: "text", text: "—" };
  if (value === true) return { kind: "text", text: t("approvals.yes") };
  if (value === false) return { kind: "text", text: t("approvals.no") };
  if (key === "scope" && value === "one") return { kind: "text", text: t("approvals.scope.one") };
  if (key === "scope" && value === "this_and_future") return { kind: "text", text: t("approvals.scope.thisAndFuture") };
  if (typeof value === "string") return { kind: "text", text: dateText(value, locale) ?? value };
  if (typeof value !== "object") return { kind: "text", text: String(value) };
  if (depth >= 3) return { kind: "json", text: JSON.stringify(value, null, 2) };
  if (Array.isArray(value)) {
    if (value.length === 0) return { kind: "text", text: t("approvals.none") };
    return { kind: "list", items: value.map((element) => shownValue("", element, t, locale, depth + 1)) };
  }
  const record = value as Record<string, unknown>;
  const keys = Object.keys(record);
  if (keys.length === 0) return { kind: "text", text: t("approvals.empty") };
  return {
    kind: "fields",
    fields: keys.map((name) => ({ label: name, value: shownValue(name, record[name], t, locale, depth + 1) })),
  };
}

/** What kind of approval a record is, which decides its card. */
export type CardKind = "message" | "call" | "change";

export function cardKind(toolName: string, details: Record<string, unknown>): CardKind {
  if (toolName === "message_send") return "message";
  if (isPlainObject(details.connected_system)) return "call";
  return "change";
}

/** A byte size on an attachment: B, whole KB, or MB with one decimal. */
export function attachmentSize(bytes: unknown): string {
  if (typeof bytes !== "number" || !Number.isFinite(bytes) || bytes < 0) return "";
  if (bytes < 1024) return `${Math.floor(bytes)} B`;
  if (bytes < 1024 * 1024) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

const IMAGE = /\.(png|jpe?g|gif|webp)$/i;
export const isPreviewedImage = (name: string) => IMAGE.test(name);

/** A tool description is folded when it runs past 280 characters or 4 lines. */
export const isLongDescription = (text: string) => text.length > 280 || text.split("\n").length > 4;
