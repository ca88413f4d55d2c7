import { currentLanguage } from "../../client/i18n/currentLanguage";
import type { Language } from "../../client/i18n/types";
import { formatList } from "../i18n/formatList";
import { translateDesktopIn } from "../i18n/translateDesktop";

/** What can hold an agent restart or the window's close. */
export const BUSY_KINDS = ["turn", "approval", "terminal", "process", "unknown"] as const;

/**
 * The agent's busy kinds as one readable phrase ("a reply in progress and an open ovra
 * terminal"). A kind we have no text for is shown as the agent wrote it, so a newer
 * agent's kinds still read as something.
 */
export function busyList(kinds: readonly unknown[], language: Language = currentLanguage()): string {
  const texts = kinds
    .filter((kind): kind is string => typeof kind === "string")
    .map((kind) =>
      (BUSY_KINDS as readonly string[]).includes(kind) ? translateDesktopIn(language, `desktop.settings.busy.${kind}`) : kind,
    );
  return texts.length === 0 ? "" : formatList(language, texts);
}
