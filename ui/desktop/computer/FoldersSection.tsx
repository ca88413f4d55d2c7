import { useState } from "react";
import { isPlainObject } from "../../client/kit/isPlainObject";
import { edgeCall, settle } from "../desktopCommands";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { useDesktopStatusContext } from "../status/desktopStatusContext";
import { FolderChip } from "../status/FolderChip";
import { folderLabel, folderParts, homeForm } from "../status/homePaths";
import { Button } from "../../client/kit";

const SESSION_HOLDER = "session:";

interface Folder {
  path: string;
  holders: string[];
  heldBy: { holder: string; home: unknown }[];
}

function readFolders(value: unknown): Folder[] {
  if (!Array.isArray(value)) return [];
  return value.filter(isPlainObject).flatMap((folder) => {
    if (typeof folder.path !== "string") return [];
    const holders = Array.isArray(folder.holders) ? folder.holders.filter((h): h is string => typeof h === "string") : [];
    const heldBy = Array.isArray(folder.held_by)
      ? folder.held_by.filter(isPlainObject).flatMap((entry) =>
          typeof entry.holder === "string" ? [{ holder: entry.holder, home: entry.home }] : [],
        )
      : [];
    return [{ path: folder.path, holders, heldBy }];
  });
}

/** The folders lent to conversations, each with a way to stop lending it. */
export function FoldersSection() {
  const translate = useDesktopTranslate();
  const { status } = useDesktopStatusContext();
  const [error, setError] = useState<string | null>(null);
  const folders = readFolders(status?.folders);

  const release = async (folder: Folder, holder: string, held: boolean) => {
    const sessionId = holder.slice(SESSION_HOLDER.length);
    const params = held ? { session_id: sessionId, path: folder.path } : { session_id: sessionId };
    setError(null);
    const read = await settle(edgeCall("folder.release", params), translate("desktop.strip.folderNotReleased"));
    if (read.kind === "refused") setError(read.message);
  };

  return (
    <section className="app-settings-folders" aria-label={translate("desktop.settings.folders")}>
      <h3>{translate("desktop.settings.folders")}</h3>
      {folders.length === 0 ? (
        <p className="app-setting-help">{translate("desktop.settings.noFolder")}</p>
      ) : (
        <ul>
          {folders.map((folder) => {
            const shown = folderParts(folder.path).isHome ? folderLabel(translate, folder.path) : homeForm(folder.path);
            return (
              <li key={folder.path}>
                <FolderChip path={folder.path} />
                {folder.holders
                  .filter((holder) => holder.startsWith(SESSION_HOLDER))
                  .map((holder) => {
                    const entry = folder.heldBy.find((held) => held.holder === holder);
                    const name =
                      entry === undefined
                        ? undefined
                        : translate(entry.home === false ? "desktop.settings.stopLendingAdded" : "desktop.settings.stopLendingFolder", {
                            folder: shown,
                          });
                    return (
                      <Button key={holder} aria-label={name} onClick={() => void release(folder, holder, entry !== undefined)}>
                        {translate("desktop.strip.stopLending")}
                      </Button>
                    );
                  })}
              </li>
            );
          })}
        </ul>
      )}
      {error !== null && <p role="alert">{error}</p>}
    </section>
  );
}
