import { lazy, Suspense, useCallback, useRef, useState } from "react";
import type { TerminalScope } from "../api/operations/speech";
import { useTranslate } from "../i18n/useTranslate";
import { clampTerminalHeight, readTerminalHeight, writeTerminalHeight } from "../shell/storedLayout";
import { IconButton, IconClose } from "../kit";

// The emulator and its view are a chunk of their own, fetched when a terminal first opens.
const TerminalView = lazy(() => import("./TerminalView").then((module) => ({ default: module.TerminalView })));

interface TerminalDrawerProps {
  scope: TerminalScope;
  socketPath: (scope: TerminalScope) => string;
  onClose: () => void;
}

/** The drawer under a conversation: a terminal on its workspace, its top edge dragged to resize. */
export function TerminalDrawer({ scope, socketPath, onClose }: TerminalDrawerProps) {
  const t = useTranslate();
  const [height, setHeight] = useState(readTerminalHeight);
  const drag = useRef<{ startY: number; startHeight: number } | null>(null);

  const onPointerDown = useCallback(
    (event: React.PointerEvent) => {
      drag.current = { startY: event.clientY, startHeight: height };
      (event.target as Element).setPointerCapture?.(event.pointerId);
    },
    [height],
  );
  const onPointerMove = useCallback((event: React.PointerEvent) => {
    if (!drag.current) return;
    setHeight(clampTerminalHeight(drag.current.startHeight + (drag.current.startY - event.clientY), window.innerHeight));
  }, []);
  const onPointerUp = useCallback(() => {
    if (!drag.current) return;
    drag.current = null;
    setHeight((current) => {
      writeTerminalHeight(current);
      return Math.round(current);
    });
  }, []);

  return (
    <section className="terminal-drawer" style={{ height }} aria-label={t("panel.term.title")}>
      <div
        className="terminal-drawer__edge"
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerUp}
      />
      <header className="terminal-drawer__header">
        <span>{t("panel.term.title")}</span>
        <IconButton icon={IconClose} className="terminal-drawer__close" label={t("panel.term.close")} onClick={onClose} />
      </header>
      <Suspense fallback={null}>
        <TerminalView scope={scope} socketPath={socketPath} />
      </Suspense>
    </section>
  );
}
