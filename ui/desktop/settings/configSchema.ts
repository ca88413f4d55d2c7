import { isPlainObject } from "../../client/kit/isPlainObject";

/** One row of the agent's configuration schema ("config.get"). */
export interface SchemaRow {
  key: string;
  kind?: unknown;
  label?: unknown;
  help?: unknown;
  group?: unknown;
  page?: unknown;
  choices?: unknown;
}

export type ConfigValues = Record<string, unknown>;

/** The schema rows the editor can show: objects with a text key. */
export function schemaRows(value: unknown): SchemaRow[] {
  if (!Array.isArray(value)) return [];
  return value.filter((row): row is SchemaRow => isPlainObject(row) && typeof row.key === "string");
}

export interface ConfigPage {
  page: string;
  rows: SchemaRow[];
}

/** The rows of one group by page: pages in order of first appearance, rows in schema order. */
export function configPages(schema: readonly SchemaRow[], group: "everyday" | "advanced"): ConfigPage[] {
  const pages = new Map<string, SchemaRow[]>();
  for (const row of schema) {
    if (row.group !== group) continue;
    const page = typeof row.page === "string" ? row.page : "";
    const rows = pages.get(page) ?? [];
    rows.push(row);
    pages.set(page, rows);
  }
  return [...pages].map(([page, rows]) => ({ page, rows }));
}

/**
 * The draft after one change: a value equal to the stored one (by its JSON text) or
 * undefined takes the key out, so the draft holds only real changes.
 */
export function changeDraft(draft: ConfigValues, values: ConfigValues, key: string, value: unknown): ConfigValues {
  const next = { ...draft };
  if (value === undefined || JSON.stringify(value) === JSON.stringify(values[key])) delete next[key];
  else next[key] = value;
  return next;
}

/** A number field's text: an integer when it reads as one, else the text as typed. */
export function numberFieldValue(text: string): number | string {
  return /^-?\d+$/.test(text.trim()) ? Number.parseInt(text.trim(), 10) : text;
}
