import { useLocale } from "../i18n/useLocale";
import { useTranslate } from "../i18n/useTranslate";
import type { ThreadContextState } from "./useThreadContext";
import { Button, TextArea } from "../kit";

/** Past this many characters the counter is marked; the server still takes the text. */
export const INSTRUCTIONS_MAX = 20_000;

/** The thread's standing instructions and the files attached to them. */
export function ContextTab({ context, filesTabName }: { context: ThreadContextState; filesTabName: string }) {
  const t = useTranslate();
  const { locale } = useLocale();
  const { saved, draft, saveState } = context;
  if (!saved) return <p className="files__note">{t("common.loading")}</p>;
  const changed = draft !== saved.instructions;
  const over = draft.length > INSTRUCTIONS_MAX;
  const number = new Intl.NumberFormat(locale);
  const label = saveState === "saving" ? t("common.saving") : saveState === "saved" && !changed ? t("common.saved") : t("panel.ctx.save");
  return (
    <div className="panel-context">
      <p className="panel-hint">{t("panel.ctx.hint")}</p>
      <label className="panel-field panel-field--column">
        <span>{t("panel.ctx.instructions")}</span>
        <TextArea
          className="panel-context__instructions"
          value={draft}
          rows={10}
          placeholder={t("panel.ctx.placeholder")}
          onChange={(event) => context.setDraft(event.target.value)}
        />
      </label>
      <div className="panel-context__row">
        <span className={`panel-context__count${over ? " is-over" : ""}`}>
          {t("panel.ctx.count", { used: number.format(draft.length), max: number.format(INSTRUCTIONS_MAX) })}
        </span>
        <Button className="panel-context__save" disabled={!changed || saveState === "saving"} onClick={context.saveInstructions}>
          {label}
        </Button>
      </div>
      <h4 className="panel-context__heading">{t("panel.ctx.files")}</h4>
      {saved.files.length === 0 ? (
        <p className="panel-context__none">
          {t("panel.ctx.none.lead")} <strong>{filesTabName}</strong> {t("panel.ctx.none.mid")} <span aria-hidden="true">☆</span> {t("panel.ctx.none.tail")}
        </p>
      ) : (
        <ul className="panel-context__files">
          {saved.files.map((path) => (
            <li key={path} className="panel-chip" data-path={path}>
              <span className="panel-chip__path">{path}</span>
              <Button className="panel-chip__detach" aria-label={t("panel.ctx.detachLabel", { path })} onClick={() => context.toggleFile(path)}>
                {t("panel.ctx.detach")}
              </Button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
