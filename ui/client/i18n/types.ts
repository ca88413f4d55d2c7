export type Language = "en" | "es";

export const LANGUAGES: readonly Language[] = ["en", "es"];

/** A plural pair: "one" is used only where the language's plural rule says "one". */
export interface PluralTexts {
  one: string;
  other: string;
}

export type MessageEntry = string | PluralTexts;

/** Key (namespace and dotted segments) to entry, for one language. */
export type MessageCatalog = Readonly<Record<string, MessageEntry>>;

/** Catalogs handed down to everything below a language provider. */
export interface ExtraMessages {
  en?: MessageCatalog;
  es?: MessageCatalog;
}

export type TranslateValues = Readonly<Record<string, string | number>>;

export type TranslateFunction = (key: string, values?: TranslateValues) => string;

/**
 * The authoring form of one namespace: each key relative to the namespace, with
 * its English and Spanish entry side by side so neither can drift from the other.
 */
export type NamespaceTexts = Readonly<Record<string, { en: MessageEntry; es: MessageEntry }>>;

export function isLanguage(value: unknown): value is Language {
  return value === "en" || value === "es";
}
