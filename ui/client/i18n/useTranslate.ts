import { useCallback, useContext } from "react";
import { LanguageContext } from "./languageContext";
import { translate } from "./translate";
import type { TranslateFunction } from "./types";

/** A translate function bound to the provider's language and extra messages. */
export function useTranslate(): TranslateFunction {
  const { language, extraMessages } = useContext(LanguageContext);
  return useCallback(
    (key, values) => translate(language, key, values, extraMessages),
    [language, extraMessages],
  );
}
