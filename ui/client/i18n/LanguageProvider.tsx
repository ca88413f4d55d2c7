import { useContext, useMemo, type ReactNode } from "react";
import { LanguageContext, NO_PROVIDER, type LanguageContextValue } from "./languageContext";
import type { ExtraMessages, Language } from "./types";

interface LanguageProviderProps {
  language: Language;
  setLanguage?: (language: Language) => Promise<void>;
  instanceLanguage?: Language;
  setInstanceLanguage?: (language: Language) => Promise<void>;
  extraMessages?: ExtraMessages;
  children?: ReactNode;
}

/** Per language, the union of both sets, the inner provider's texts winning. */
function mergeExtra(outer?: ExtraMessages, inner?: ExtraMessages): ExtraMessages | undefined {
  if (!outer) return inner;
  if (!inner) return outer;
  return {
    en: { ...outer.en, ...inner.en },
    es: { ...outer.es, ...inner.es },
  };
}

export function LanguageProvider({
  language,
  setLanguage = NO_PROVIDER.setLanguage,
  instanceLanguage = "en",
  setInstanceLanguage = NO_PROVIDER.setInstanceLanguage,
  extraMessages,
  children,
}: LanguageProviderProps) {
  const outer = useContext(LanguageContext);
  const outerExtra = outer === NO_PROVIDER ? undefined : outer.extraMessages;
  const merged = useMemo(() => mergeExtra(outerExtra, extraMessages), [outerExtra, extraMessages]);
  const value = useMemo<LanguageContextValue>(
    () => ({ language, setLanguage, instanceLanguage, setInstanceLanguage, extraMessages: merged }),
    [language, setLanguage, instanceLanguage, setInstanceLanguage, merged],
  );
  return <LanguageContext.Provider value={value}>{children}</LanguageContext.Provider>;
}
