import { useContext } from "react";
import { LanguageContext } from "./languageContext";
import type { Language } from "./types";

/** English gives no locale, so dates and numbers follow the browser's own default. */
export function useLocale(): { locale: string | undefined; language: Language } {
  const { language } = useContext(LanguageContext);
  return { locale: language === "es" ? "es-MX" : undefined, language };
}
