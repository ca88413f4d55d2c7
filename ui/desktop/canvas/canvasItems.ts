import { isPlainObject } from "../../client/kit/isPlainObject";
import { safeWebUrl } from "../../client/kit/safeLink";

// The pure half of the item views: what each kind draws and where it stops. The caps
// keep one huge item from freezing the window; each view says when it cut.

export const TEXT_CAP = 200_000;
export const LINE_CAP = 5_000;
export const BLOCK_LINES = 50;
export const ROW_CAP = 500;
export const BAR_CAP = 500;
export const PICTURE_CAP = 8_912_896;

/** Any item value as text: strings as they are, structures as JSON, nothing as "". */
export function asText(value: unknown): string {
  if (typeof value === "string") return value;
  if (value === undefined || value === null) return "";
  if (typeof value === "object") {
    try {
      return JSON.stringify(value) ?? String(value);
    } catch {
      return String(value);
    }
  }
  return String(value);
}

export interface ShownText {
  blocks: string[];
  lines: number;
  shown: number;
  total: number;
  cut: boolean;
}

/** The part of a text that is drawn: 200,000 characters at most, then 5,000 lines at most. */
export function shownText(text: string): ShownText {
  let shown = text.slice(0, TEXT_CAP);
  let lines = shown.split("\n");
  if (lines.length > LINE_CAP) {
    lines = lines.slice(0, LINE_CAP);
    shown = lines.join("\n");
  }
  const blocks: string[] = [];
  for (let at = 0; at < lines.length; at += BLOCK_LINES) blocks.push(lines.slice(at, at + BLOCK_LINES).join("\n"));
  return { blocks, lines: lines.length, shown: shown.length, total: text.length, cut: shown.length < text.length };
}

/** A string that parses as JSON becomes its value; anything else stays as it is. */
export function parsedContent(content: unknown): unknown {
  if (typeof content !== "string") return content;
  try {
    return JSON.parse(content) as unknown;
  } catch {
    return content;
  }
}

/** What the JSON view writes: a string as it is, anything else indented by two spaces. */
export function jsonText(value: unknown): string {
  if (typeof value === "string") return value;
  try {
    const written = JSON.stringify(value, null, 2);
    if (written !== undefined) return written;
  } catch {
    // Falls through: a cycle or a BigInt cannot be written as JSON.
  }
  return String(value);
}

export type TableModel =
  | { kind: "json"; value: unknown }
  | { kind: "table"; columns: string[]; rows: string[][]; total: number };

function cellText(value: unknown): string {
  if (value === undefined || value === null) return "";
  if (typeof value === "object") return asText(value);
  return String(value);
}

export function tableModel(content: unknown): TableModel {
  const value = parsedContent(content);
  if (!Array.isArray(value) || value.length === 0) return { kind: "json", value };
  const rows = value.slice(0, ROW_CAP);
  const columns: string[] = [];
  const seen = new Set<string>();
  for (const row of rows) {
    if (!isPlainObject(row)) continue;
    for (const name of Object.keys(row)) {
      if (!seen.has(name)) {
        seen.add(name);
        columns.push(name);
      }
    }
  }
  if (columns.length === 0) return { kind: "json", value };
  return {
    kind: "table",
    columns,
    rows: rows.map((row) => columns.map((name) => (isPlainObject(row) ? cellText(row[name]) : ""))),
    total: value.length,
  };
}

export interface Bar {
  label: string;
  value: number;
  width: number;
}

function numberOf(value: unknown): number {
  if (typeof value === "number") return value;
  if (typeof value === "string" && value.trim() !== "") return Number(value);
  return Number.NaN;
}

function pairsOf(value: unknown): [string, number][] {
  if (Array.isArray(value)) {
    return value.flatMap((element): [string, number][] => {
      if (Array.isArray(element)) return element.length >= 2 ? [[asText(element[0]), numberOf(element[1])]] : [];
      if (isPlainObject(element)) {
        const values = Object.values(element);
        const label = "label" in element ? element.label : values[0];
        const amount = "value" in element ? element.value : values[1];
        return [[asText(label), numberOf(amount)]];
      }
      return [];
    });
  }
  if (isPlainObject(value) && Array.isArray(value.labels)) {
    const amounts = Array.isArray(value.values) ? value.values : Array.isArray(value.series) ? value.series : [];
    return value.labels.map((label, index): [string, number] => [asText(label), numberOf(amounts[index])]);
  }
  return [];
}

/** The bars of a chart, or null when nothing in it can be drawn. */
export function chartBars(content: unknown): { bars: Bar[]; value: unknown } {
  const value = parsedContent(content);
  const pairs = pairsOf(value)
    .filter(([, amount]) => Number.isFinite(amount))
    .slice(0, BAR_CAP);
  const largest = pairs.reduce((most, [, amount]) => Math.max(most, Math.abs(amount)), 0) || 1;
  return {
    value,
    bars: pairs.map(([label, amount]) => ({
      label,
      value: amount,
      width: Math.max(1, (Math.abs(amount) / largest) * 100),
    })),
  };
}

export type Picture =
  | { kind: "notLoaded" }
  | { kind: "tooBig" }
  | { kind: "picture"; src: string }
  | { kind: "link" };

// Only raster types are drawn: an SVG is a document that can carry script and links.
const PICTURE_DATA_URL = /^data:image\/(png|jpeg|gif|webp);base64,/i;

export function pictureOf(content: unknown, metadata: unknown): Picture {
  if (isPlainObject(metadata) && metadata.image_error === "couldnt_load") return { kind: "notLoaded" };
  if (typeof content === "string" && content.length > PICTURE_CAP) return { kind: "tooBig" };
  const trimmed = typeof content === "string" ? content.trim() : "";
  if (PICTURE_DATA_URL.test(trimmed)) return { kind: "picture", src: trimmed };
  return { kind: "link" };
}

/** The address a link view may follow: a web address written with http:// or https://. */
export function linkAddress(content: unknown): { href: string; text: string } | null {
  const trimmed = asText(content).trim();
  if (!/^https?:\/\//i.test(trimmed)) return null;
  const href = safeWebUrl(trimmed);
  return href === null ? null : { href, text: trimmed };
}
