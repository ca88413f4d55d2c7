import { useEffect, useRef } from "react";
import type { TerminalScope } from "../api/operations/speech";
import { storedApiKey } from "../api/currentAgent";
import { useTranslate } from "../i18n/useTranslate";
import { openTerminalSession } from "./terminalSession";

const THEME = {
  background: "#0d1117",
  foreground: "#e6edf3",
  cursor: "#56d4dd",
  selectionBackground: "#2d3343",
  black: "#0d1117",
  red: "#ff6b6b",
  green: "#7ee787",
  yellow: "#f2cc60",
  blue: "#79c0ff",
  magenta: "#d2a8ff",
  cyan: "#56d4dd",
  white: "#e6edf3",
  brightBlack: "#6e7681",
};

/** The emulator's code and style, fetched the first time a terminal opens. */
function loadEmulator() {
  return Promise.all([import("@xterm/xterm"), import("@xterm/addon-fit"), import("@xterm/xterm/css/xterm.css")]);
}

interface TerminalViewProps {
  scope: TerminalScope;
  /** The socket's path for the scope (the terminal service's address). */
  socketPath: (scope: TerminalScope) => string;
}

/** A shell on the conversation's workspace. A new scope opens a new connection; unmounting closes it. */
export function TerminalView({ scope, socketPath }: TerminalViewProps) {
  const t = useTranslate();
  const box = useRef<HTMLDivElement>(null);
  const scopeKey = "channelId" in scope ? `channel:${scope.channelId}` : `session:${scope.sessionId}`;
  const endedText = t("panel.term.ended");

  useEffect(() => {
    let cancelled = false;
    let cleanup = () => {};
    void loadEmulator().then(([{ Terminal }, { FitAddon }]) => {
      if (cancelled || !box.current) return;
      const terminal = new Terminal({
        fontSize: 13,
        fontFamily: "'JetBrains Mono', 'Courier New', monospace",
        cursorBlink: true,
        theme: THEME,
      });
      const fit = new FitAddon();
      terminal.loadAddon(fit);
      terminal.open(box.current);
      const session = openTerminalSession({
        path: socketPath(scope),
        screen: terminal,
        fit: () => {
          try {
            fit.fit();
          } catch {
            // A box with no size yet (hidden) cannot be fitted; the next resize will.
          }
        },
        apiKey: storedApiKey(),
        endedText,
      });
      const observer = new ResizeObserver(() => session.refit());
      observer.observe(box.current);
      cleanup = () => {
        observer.disconnect();
        session.close();
        terminal.dispose();
      };
    });
    return () => {
      cancelled = true;
      cleanup();
    };
    // The scope's key stands for the scope; the path builder is fixed per services object.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [scopeKey, endedText]);

  return <div className="terminal-view" ref={box} data-scope={scopeKey} />;
}
