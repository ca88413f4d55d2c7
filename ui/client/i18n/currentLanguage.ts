import { isLanguage, type Language } from "./types";

const STORAGE_KEY = "ovra_language";

let moduleLanguage: Language | null = null;

/** The remembered choice; anything but "en" or "es", or unreadable storage, is none. */
export function rememberedLanguage(): Language | null {
  try {
    const stored = window.localStorage.getItem(STORAGE_KEY);
    return isLanguage(stored) ? stored : null;
  } catch {
    return null;
  }
}

export function rememberLanguage(language: Language): void {
  try {
    window.localStorage.setItem(STORAGE_KEY, language);
  } catch {
    // Storage may be full or disabled; the account still holds the choice.
  }
}

/** The browser's language reduced to one we have texts for: "es…" or else "en". */
export function browserLanguage(): Language {
  const reported = typeof navigator === "undefined" ? "" : (navigator.language ?? "");
  return reported.toLowerCase().startsWith("es") ? "es" : "en";
}

/**
 * The interface language for code outside the component tree (request headers,
 * desktop texts): the language last set by the shell, else the remembered
 * choice, else the browser's.
 */
export function currentLanguage(): Language {
  return moduleLanguage ?? rememberedLanguage() ?? browserLanguage();
}

export function setCurrentLanguage(language: Language): void {
  moduleLanguage = language;
}
