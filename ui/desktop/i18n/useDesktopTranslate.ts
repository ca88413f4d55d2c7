import { useCallback } from "react";
import { useLanguage } from "../../client/i18n/useLanguage";
import type { TranslateFunction } from "../../client/i18n/types";
import { translateDesktopIn } from "./translateDesktop";

/** A translate function in the provider's language that always knows the desktop texts. */
export function useDesktopTranslate(): TranslateFunction {
  const { language } = useLanguage();
  return useCallback((key, values) => translateDesktopIn(language, key, values), [language]);
}
