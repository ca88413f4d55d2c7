import { useState } from "react";
import type { Language } from "../i18n/types";
import { useLanguage } from "../i18n/useLanguage";
import { useTranslate } from "../i18n/useTranslate";
import { useSettingsData } from "./settingsContext";
import { Radio } from "../kit";

const LANGUAGES: readonly Language[] = ["es", "en"];

function LanguageGroup({ name, value, onChoose }: { name: string; value: Language; onChoose: (language: Language) => void }) {
  const translate = useTranslate();
  return (
    <div role="radiogroup" aria-label={name}>
      {LANGUAGES.map((language) => (
        <Radio key={language} name={name} label={translate(`settings.language.${language}`)} checked={value === language} onChange={() => onChoose(language)} />
      ))}
    </div>
  );
}

export function LanguageTab() {
  const translate = useTranslate();
  const { language, setLanguage, instanceLanguage, setInstanceLanguage } = useLanguage();
  const { isAdmin, reportError } = useSettingsData();
  const [busy, setBusy] = useState(false);
  const choose = (set: (language: Language) => Promise<void>, failure: string) => async (chosen: Language) => {
    setBusy(true);
    try {
      await set(chosen);
    } catch {
      reportError(translate(failure));
    } finally {
      setBusy(false);
    }
  };
  return (
    <fieldset disabled={busy} className="settings-section">
      <h3>{translate("settings.language.title")}</h3>
      <p className="settings-hint">{translate("settings.language.hint")}</p>
      <LanguageGroup name={translate("settings.language.title")} value={language} onChoose={choose(setLanguage, "settings.language.saveFailed")} />
      {isAdmin && (
        <>
          <h3>{translate("settings.instanceLanguage.title")}</h3>
          <p className="settings-hint">{translate("settings.instanceLanguage.hint")}</p>
          <LanguageGroup
            name={translate("settings.instanceLanguage.title")}
            value={instanceLanguage}
            onChoose={choose(setInstanceLanguage, "settings.instanceLanguage.saveFailed")}
          />
        </>
      )}
    </fieldset>
  );
}
