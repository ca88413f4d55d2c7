import type { ReactNode } from "react";
import { LanguageProvider } from "../../client/i18n/LanguageProvider";
import { desktopMessages } from "../i18n/desktopMessages";
import { useDocumentLanguage } from "../i18n/useDocumentLanguage";

/** The document's language with the desktop texts, around every screen of the boot gate. */
export function DesktopLanguage({ children }: { children: ReactNode }) {
  const language = useDocumentLanguage();
  return (
    <LanguageProvider language={language} extraMessages={desktopMessages}>
      {children}
    </LanguageProvider>
  );
}
