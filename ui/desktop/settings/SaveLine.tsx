import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import type { SaveState } from "./useConfigEditor";

export function SaveLine({ save }: { save: SaveState }) {
  const translate = useDesktopTranslate();
  if (save.kind === "saved" && save.problem !== undefined) {
    return <span role="alert">{translate("desktop.settings.savedBut", { problem: save.problem })}</span>;
  }
  if (save.kind === "saved") return <span role="status">{translate("desktop.settings.saved")}</span>;
  if (save.kind === "refused") return <span role="alert">{save.message}</span>;
  return null;
}
