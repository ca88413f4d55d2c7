import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { folderLabel, folderParts } from "./homePaths";

/** A folder as every desktop screen shows it: its name, and where it sits below. */
export function FolderChip({ path, mark }: { path: string; mark?: string }) {
  const translate = useDesktopTranslate();
  const { parent } = folderParts(path);
  const label = folderLabel(translate, path);
  return (
    <span className="app-folder" title={path}>
      <span className="app-folder-name">{`📁 ${label}${mark ? ` · ${mark}` : ""}`}</span>
      {parent !== "" && <span className="app-folder-parent">{parent}</span>}
    </span>
  );
}
