import { currentLanguage } from "../../client/i18n/currentLanguage";
import { translate } from "../../client/i18n/translate";
import type { Language, TranslateValues } from "../../client/i18n/types";
import { desktopMessages } from "./desktopMessages";

export function translateDesktopIn(language: Language, key: string, values?: TranslateValues): string {
  return translate(language, key, values, desktopMessages);
}

/** A desktop text in the current interface language, for code outside the component tree. */
export function translateDesktop(key: string, values?: TranslateValues): string {
  return translateDesktopIn(currentLanguage(), key, values);
}
