import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { RestartStateLine } from "../status/RestartStateLine";
import { pageLabel } from "./configEditorLabels";
import type { ConfigPage } from "./configSchema";
import { SaveLine } from "./SaveLine";
import { SettingRow } from "./SettingRow";
import type { ConfigEditor } from "./useConfigEditor";
import { Button } from "../../client/kit";

/** One configuration page as a labelled section of setting rows. */
export function ConfigPageSection({ page, editor, advanced = false }: { page: ConfigPage; editor: ConfigEditor; advanced?: boolean }) {
  const translate = useDesktopTranslate();
  const title = pageLabel(translate, page.page);
  const label = advanced ? translate("desktop.settings.advancedPage", { page: title }) : title;
  return (
    <section className="app-settings-page" aria-label={label}>
      <h3>{title}</h3>
      {page.rows.map((row) => (
        <SettingRow key={row.key} row={row} value={editor.values[row.key]} draft={editor.draft[row.key]} onChange={editor.change} />
      ))}
    </section>
  );
}

/** The advanced pages, folded away until asked for. */
export function AdvancedPages({ pages, editor }: { pages: ConfigPage[]; editor: ConfigEditor }) {
  const translate = useDesktopTranslate();
  if (pages.length === 0) return null;
  return (
    <details className="app-settings-advanced">
      <summary>{translate("desktop.settings.advanced")}</summary>
      {pages.map((page) => (
        <ConfigPageSection key={page.page} page={page} editor={editor} advanced />
      ))}
    </details>
  );
}

/** Save, discard, and what became of the last save and of any restart it needs. */
export function ConfigActions({ editor }: { editor: ConfigEditor }) {
  const translate = useDesktopTranslate();
  const empty = Object.keys(editor.draft).length === 0;
  return (
    <div className="app-settings-actions">
      <Button disabled={empty || editor.save.kind === "saving"} onClick={() => void editor.submit()}>
        {translate("common.save")}
      </Button>
      <Button disabled={empty} onClick={editor.discard}>
        {translate("desktop.settings.discard")}
      </Button>
      <SaveLine save={editor.save} />
      <RestartStateLine state={editor.restart} onApplyNow={editor.applyNow} />
    </div>
  );
}
