import { useCallback, useEffect, useRef, useState } from "react";
import { browserLanguage, rememberLanguage, rememberedLanguage, setCurrentLanguage } from "./currentLanguage";
import { isLanguage, type Language } from "./types";
import { isPlainObject } from "../kit/isPlainObject";

/** The two account-settings calls the language state needs. */
export interface AccountSettings {
  getSettings(): Promise<unknown>;
  updateSettings(changes: Record<string, unknown>): Promise<unknown>;
}

export interface LanguageSetting {
  language: Language;
  setLanguage: (language: Language) => Promise<void>;
  instanceLanguage: Language;
  setInstanceLanguage: (language: Language) => Promise<void>;
  loaded: boolean;
}

function field(settings: unknown, name: string): unknown {
  return isPlainObject(settings) ? settings[name] : undefined;
}

/**
 * The web shell's language state: starts from the remembered or browser
 * language, then follows the account. The remembered choice is written only
 * once the account was read, so a fresh page never overwrites the account's
 * language with the browser's.
 */
export function useLanguageSetting(account: AccountSettings): LanguageSetting {
  const [language, setLanguageState] = useState<Language>(() => rememberedLanguage() ?? browserLanguage());
  const [instanceLanguage, setInstanceState] = useState<Language>("en");
  const [loaded, setLoaded] = useState(false);

  const accountRef = useRef(account);
  const userChose = useRef(false);
  const languageSaves = useRef(0);
  const languageRequest = useRef(0);
  const deferredAccountLanguage = useRef<Language | null>(null);
  const languageNow = useRef(language);
  const instanceNow = useRef<Language>("en");
  const instanceRequest = useRef(0);

  useEffect(() => {
    accountRef.current = account;
  });

  const applyLanguage = useCallback((next: Language) => {
    languageNow.current = next;
    setLanguageState(next);
  }, []);

  const applyInstance = useCallback((next: Language) => {
    instanceNow.current = next;
    setInstanceState(next);
  }, []);

  useEffect(() => {
    let live = true;
    accountRef.current.getSettings().then(
      (settings) => {
        if (!live) return;
        if (instanceRequest.current === 0) {
          const instance = field(settings, "instance_language");
          applyInstance(isLanguage(instance) ? instance : "en");
        }
        if (!userChose.current) {
          const stored = field(settings, "language");
          if (isLanguage(stored)) {
            // A change the person is saving right now wins, unless that save fails.
            if (languageSaves.current > 0) deferredAccountLanguage.current = stored;
            else applyLanguage(stored);
          } else if (languageSaves.current === 0) {
            accountRef.current.updateSettings({ language: languageNow.current }).catch(() => {
              // The account simply keeps no language until the next choice.
            });
          }
        }
        setLoaded(true);
      },
      () => {
        if (live) setLoaded(true);
      },
    );
    return () => {
      live = false;
    };
  }, [applyInstance, applyLanguage]);

  useEffect(() => {
    setCurrentLanguage(language);
    document.documentElement.setAttribute("lang", language);
    if (loaded) rememberLanguage(language);
  }, [language, loaded]);

  const setLanguage = useCallback(
    async (next: Language) => {
      const request = ++languageRequest.current;
      languageSaves.current += 1;
      try {
        await accountRef.current.updateSettings({ language: next });
      } catch (error) {
        languageSaves.current -= 1;
        const deferred = deferredAccountLanguage.current;
        if (languageSaves.current === 0 && deferred !== null && !userChose.current) {
          deferredAccountLanguage.current = null;
          applyLanguage(deferred);
        }
        throw error;
      }
      languageSaves.current -= 1;
      userChose.current = true;
      deferredAccountLanguage.current = null;
      if (request === languageRequest.current) applyLanguage(next);
    },
    [applyLanguage],
  );

  const setInstanceLanguage = useCallback(
    async (next: Language) => {
      const request = ++instanceRequest.current;
      const previous = instanceNow.current;
      applyInstance(next);
      try {
        await accountRef.current.updateSettings({ instance_language: next });
      } catch (error) {
        if (request === instanceRequest.current) applyInstance(previous);
        throw error;
      }
    },
    [applyInstance],
  );

  return { language, setLanguage, instanceLanguage, setInstanceLanguage, loaded };
}
