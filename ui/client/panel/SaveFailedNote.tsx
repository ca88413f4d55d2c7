import { useTranslate } from "../i18n/useTranslate";

/** Under a form whose save failed: the edits stay, and so does the button to try again. */
export function SaveFailedNote() {
  const t = useTranslate();
  return (
    <p className="panel-notice is-error" role="alert">
      {t("panel.saveFailed")}
    </p>
  );
}
