import { createContext } from "react";
import type { ExtraMessages, Language } from "./types";

export interface LanguageContextValue {
  language: Language;
  setLanguage: (language: Language) => Promise<void>;
  instanceLanguage: Language;
  setInstanceLanguage: (language: Language) => Promise<void>;
  extraMessages: ExtraMessages | undefined;
}

async function unchangeable(): Promise<void> {
  // Without a provider there is no language state to change.
}

/** What components see with no provider above them: English, nothing to change. */
export const NO_PROVIDER: LanguageContextValue = {
  language: "en",
  setLanguage: unchangeable,
  instanceLanguage: "en",
  setInstanceLanguage: unchangeable,
  extraMessages: undefined,
};

export const LanguageContext = createContext<LanguageContextValue>(NO_PROVIDER);
