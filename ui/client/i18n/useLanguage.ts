import { useContext } from "react";
import { LanguageContext } from "./languageContext";
import type { Language } from "./types";

export function useLanguage(): {
  language: Language;
  setLanguage: (language: Language) => Promise<void>;
  instanceLanguage: Language;
  setInstanceLanguage: (language: Language) => Promise<void>;
} {
  const { language, setLanguage, instanceLanguage, setInstanceLanguage } = useContext(LanguageContext);
  return { language, setLanguage, instanceLanguage, setInstanceLanguage };
}
