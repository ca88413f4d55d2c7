import type { MessageCatalog, MessageEntry, NamespaceTexts } from "./types";

/** Flattens authoring namespaces ({prefix: texts}) into one catalog per language. */
export function buildCatalogs(namespaces: Readonly<Record<string, NamespaceTexts>>): {
  en: MessageCatalog;
  es: MessageCatalog;
} {
  const en: Record<string, MessageEntry> = {};
  const es: Record<string, MessageEntry> = {};
  for (const [prefix, texts] of Object.entries(namespaces)) {
    for (const [key, entry] of Object.entries(texts)) {
      en[`${prefix}.${key}`] = entry.en;
      es[`${prefix}.${key}`] = entry.es;
    }
  }
  return { en, es };
}
