import { useSyncExternalStore } from "react";
import { currentLanguage } from "../../client/i18n/currentLanguage";
import type { Language } from "../../client/i18n/types";

function readDocumentLanguage(): Language {
  const lang = document.documentElement.getAttribute("lang") ?? "";
  if (lang === "") return currentLanguage();
  return lang.toLowerCase().startsWith("es") ? "es" : "en";
}

function subscribe(onChange: () => void): () => void {
  const observer = new MutationObserver(onChange);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ["lang"] });
  return () => observer.disconnect();
}

/**
 * The language written on the page's root element. The web shell sets it when
 * the person changes language, so desktop screens that follow it switch in step.
 */
export function useDocumentLanguage(): Language {
  return useSyncExternalStore(subscribe, readDocumentLanguage);
}
