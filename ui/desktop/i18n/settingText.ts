import type { TranslateFunction } from "../../client/i18n/types";
import { desktopMessages } from "./desktopMessages";

/** One row of the agent's configuration schema, as far as its texts go. */
interface SettingTexts {
  key: string;
  label?: unknown;
  help?: unknown;
}

function known(key: string): boolean {
  return Object.prototype.hasOwnProperty.call(desktopMessages.en, key);
}

/**
 * A setting's label or help: our own text when we have one for that key, else
 * whatever the agent sent, else nothing.
 */
export function settingText(translate: TranslateFunction, setting: SettingTexts, part: "label" | "help"): string {
  const key = `desktop.setting.${setting.key}.${part}`;
  if (known(key)) return translate(key);
  const own = setting[part];
  return typeof own === "string" ? own : "";
}

export function choiceText(translate: TranslateFunction, settingKey: string, value: string): string {
  const key = `desktop.setting.${settingKey}.choice.${value}`;
  return known(key) ? translate(key) : value;
}

export function pageTitle(translate: TranslateFunction, page: string): string {
  const key = `desktop.settings.page.${page}`;
  return known(key) ? translate(key) : page;
}
