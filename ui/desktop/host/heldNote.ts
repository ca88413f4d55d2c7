import type { TranslateFunction } from "../../client/i18n/types";
import { terminalFocus } from "../desktopCommands";
import { homeForm } from "../status/homePaths";
import type { StatusTerminal } from "./ComputerPanel";
import type { ShellView } from "./conversations";

export interface HeldNote {
  label: string;
  actionLabel?: string;
  onAction?: () => void;
}

/** The note shown in place of the composer of a conversation that a terminal here holds. */
export function heldNote(view: ShellView, terminals: readonly StatusTerminal[], t: TranslateFunction): HeldNote | null {
  if (view.kind !== "dm") return null;
  const terminal = terminals.find((candidate) => candidate.sessionId === view.sessionId);
  if (!terminal) return null;
  const folder = homeForm(terminal.cwd);
  const label = folder !== "" ? t("desktop.computer.heldByOvra", { folder }) : t("desktop.computer.heldByOvraTerminal");
  if (terminal.pid === null) return { label };
  const pid = terminal.pid;
  return { label, actionLabel: t("desktop.computer.goToTerminal"), onAction: () => void terminalFocus(pid).catch(() => {}) };
}
