import { webCatalogs } from "./webCatalogs";
import type { ExtraMessages, Language, MessageEntry, TranslateValues } from "./types";

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

const pluralRules = new Map<Language, Intl.PluralRules>();

function pluralRule(language: Language): Intl.PluralRules {
  let rule = pluralRules.get(language);
  if (!rule) {
    rule = new Intl.PluralRules(language);
    pluralRules.set(language, rule);
  }
  return rule;
}

type Table = Readonly<Record<string, MessageEntry>>;

// Own keys only: a key such as "constructor" or "toString" must not find what every
// object inherits.
function own(table: Table | undefined, key: string): MessageEntry | undefined {
  return table !== undefined && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
}

function lookup(language: Language, key: string, extra?: ExtraMessages): MessageEntry | undefined {
  return (
    own(webCatalogs[language], key) ??
    own(extra?.[language], key) ??
    own(webCatalogs.en, key) ??
    own(extra?.en, key)
  );
}

function chooseForm(language: Language, entry: MessageEntry, values?: TranslateValues): string {
  if (typeof entry === "string") return entry;
  const count = values?.count;
  const number = typeof count === "number" && Number.isFinite(count) ? count : 0;
  // Only "one" takes the singular text: Spanish answers "many" for a million,
  // and that must read like any other plural.
  return pluralRule(language).select(number) === "one" ? entry.one : entry.other;
}

/**
 * Fills every "{name}" that the values name, in one pass over the original text,
 * so a value that itself looks like a placeholder or a replacement pattern
 * ("{count}", "$&") stays literal.
 */
function fill(text: string, values?: TranslateValues): string {
  if (!values) return text;
  return text.replace(PLACEHOLDER, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole,
  );
}

/** The text of a key; a missing key shows the key itself. */
export function translate(
  language: Language,
  key: string,
  values?: TranslateValues,
  extra?: ExtraMessages,
): string {
  const entry = lookup(language, key, extra);
  if (entry === undefined) return key;
  return fill(chooseForm(language, entry, values), values);
}

/** English text for code that runs outside any component tree. */
export function translateEn(key: string, values?: TranslateValues): string {
  return translate("en", key, values);
}
