import { useState } from "react";
import { isPlainObject } from "../../client/kit/isPlainObject";
import { settle, terminalFocus } from "../desktopCommands";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { useDesktopStatusContext } from "../status/desktopStatusContext";
import { homeForm } from "../status/homePaths";
import { short } from "./shortCount";
import { Button } from "../../client/kit";

/** The ovra terminals the agent reports, with a way to bring each one's window forward. */
export function TerminalsSection() {
  const translate = useDesktopTranslate();
  const { status } = useDesktopStatusContext();
  const [error, setError] = useState<string | null>(null);
  const terminals = Array.isArray(status?.terminals) ? status.terminals.filter(isPlainObject) : [];
  if (terminals.length === 0) return null;

  const focus = async (pid: number) => {
    setError(null);
    const read = await settle(terminalFocus(pid), translate("desktop.terminals.notFound"));
    if (read.kind === "refused") setError(read.message);
  };

  return (
    <section className="app-settings-terminals" aria-label={translate("desktop.terminals.title", { count: terminals.length })}>
      <h3>{translate("desktop.terminals.title", { count: terminals.length })}</h3>
      <ul>
        {terminals.map((terminal, index) => {
          const cwd = typeof terminal.cwd === "string" && terminal.cwd !== "" ? terminal.cwd : null;
          const tokens =
            Number(terminal.tokens_in) || Number(terminal.tokens_out)
              ? `↑${short(terminal.tokens_in)} ↓${short(terminal.tokens_out)}`
              : null;
          const title = typeof terminal.session_title === "string" && terminal.session_title !== "" ? terminal.session_title : null;
          const details = [title, tokens].filter((part): part is string => part !== null).join(" · ");
          const pid = typeof terminal.pid === "number" ? terminal.pid : null;
          const streaming = Boolean(terminal.streaming);
          return (
            <li key={pid ?? `terminal-${index}`} className="app-terminal">
              <span aria-label={translate(streaming ? "desktop.terminals.working" : "desktop.terminals.idle")}>{streaming ? "●" : "○"}</span>{" "}
              {cwd !== null ? <span title={cwd}>{homeForm(cwd)}</span> : <span>{translate("desktop.terminals.aTerminal")}</span>}
              {typeof terminal.agent === "string" && <span className="app-setting-help">{terminal.agent}</span>}
              {details !== "" && <span className="app-terminal-details">{details}</span>}
              {pid !== null && (
                <Button onClick={() => void focus(pid)}>
                  {translate("desktop.terminals.goTo")}
                </Button>
              )}
            </li>
          );
        })}
      </ul>
      {error !== null && <p role="alert">{error}</p>}
    </section>
  );
}
