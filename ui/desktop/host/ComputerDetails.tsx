import { useEffect, useState } from "react";
import { isPlainObject } from "../../client/kit/isPlainObject";
import { edgeCall } from "../desktopCommands";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { statusTerminals } from "./ComputerPanel";
import type { ShellView } from "./conversations";
import { heldNote } from "./heldNote";
import { heldFolders, lentServers, shownConversationId, type HostFacts } from "./stripModel";
import { Button } from "../../client/kit";

const RESTORE_KEYS: Record<string, string> = {
  taking: "desktop.computer.restore.taking",
  taken: "desktop.computer.restore.taken",
  failed: "desktop.computer.restore.failed",
  remote: "desktop.computer.restore.unavailable",
  refused: "desktop.computer.restore.unavailable",
};

/** The restore point line of a folder, or null when the status says nothing about it. */
export function restoreLine(status: unknown, mainFolder: string | undefined, t: (key: string, values?: Record<string, string>) => string) {
  if (!isPlainObject(status) || mainFolder === undefined || status.workspace_path !== mainFolder) return null;
  const point = isPlainObject(status.restore_point) ? status.restore_point : null;
  const state = typeof point?.state === "string" ? point.state : "";
  const key = RESTORE_KEYS[state];
  if (key === undefined) return null;
  const text = t(key);
  const error =
    state === "failed"
      ? point?.error
      : state === "refused"
        ? point?.error || point?.reference
        : undefined;
  return typeof error === "string" && error !== "" ? t("desktop.computer.restore.withError", { state: text, error }) : text;
}

/** The "This computer" tab of a conversation's details. */
export function ComputerDetails({ view, facts, status }: { view: ShellView; facts: HostFacts; status: unknown }) {
  const t = useDesktopTranslate();
  const shownId = shownConversationId(view, facts);
  const held = heldFolders(facts.folders, shownId);
  const [tools, setTools] = useState<string[] | null>(null);

  useEffect(() => {
    setTools(null);
    if (shownId === null) return;
    let live = true;
    edgeCall("mcp.of", { session_id: shownId }).then(
      (reply) => {
        if (live) setTools(lentServers(reply));
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [shownId]);

  const restore = restoreLine(status, held[0]?.path, t);
  const note = heldNote(view, statusTerminals(status), t);
  return (
    <section className="app-computer-details" aria-label={t("desktop.computer.title")}>
      <h3>{t(held.length > 1 ? "desktop.computer.folders" : "desktop.computer.folder")}</h3>
      {held.length === 0 ? (
        <p>{t("desktop.computer.noFolder")}</p>
      ) : (
        <ul>
          {held.map((folder) => (
            <li key={folder.path}>
              {folder.path}
              {folder.home && held.length > 1 && ` ${t("desktop.computer.mainFolder")}`}
            </li>
          ))}
        </ul>
      )}
      {restore !== null && <p>{restore}</p>}
      {shownId !== null && (
        <>
          <h3>{t("desktop.computer.localTools")}</h3>
          {tools !== null && tools.length > 0 ? (
            <ul>
              {tools.map((name) => (
                <li key={name}>{name}</li>
              ))}
            </ul>
          ) : (
            <p>{t("desktop.computer.noneLent")}</p>
          )}
        </>
      )}
      {note?.onAction && (
        <>
          <h3>{t("desktop.computer.terminal")}</h3>
          <p>
            {note.label}{" "}
            <Button onClick={note.onAction}>
              {note.actionLabel}
            </Button>
          </p>
        </>
      )}
    </section>
  );
}
