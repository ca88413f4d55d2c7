import type { Language } from "../../client/i18n/types";

/** Items joined as a sentence would: "a, b and c" / "a, b y c". */
export function formatList(language: Language, items: readonly string[]): string {
  const locale = language === "es" ? "es-MX" : "en";
  return new Intl.ListFormat(locale, { style: "long", type: "conjunction" }).format(items);
}
