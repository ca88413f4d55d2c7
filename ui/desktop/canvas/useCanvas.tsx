import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { HostTab } from "../../client/shell/shellHost";
import { isPlainObject } from "../../client/kit/isPlainObject";
import { edgeArtifact, edgeCall, onEdgeConnection, onEdgeEvent, windowShow, type Unlisten } from "../desktopCommands";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { CanvasPane } from "./CanvasPane";

type Artifact = Record<string, unknown>;

export type PaneAction = "open" | "close" | "toggle";

/** What the canvas asks of the web shell's side pane. */
export interface PaneMessage {
  kind: "pane";
  tab: "canvas";
  action: PaneAction;
}

/** One tab of the shell's side pane, as the host hands it over. */
export type PaneTab = HostTab;

/** Subscribes once the shell grants it; a subscription that lands after unmount is dropped at once. */
export function subscribeWhileMounted(
  subscribe: () => Promise<Unlisten>,
  onSubscribed?: (isMounted: () => boolean) => void,
): () => void {
  let mounted = true;
  let unlisten: Unlisten | null = null;
  subscribe().then(
    (remove) => {
      if (!mounted) {
        remove();
        return;
      }
      unlisten = remove;
      onSubscribed?.(() => mounted);
    },
    () => {},
  );
  return () => {
    mounted = false;
    unlisten?.();
  };
}

function statusUnseen(status: unknown): boolean | undefined {
  if (!isPlainObject(status) || !isPlainObject(status.canvas)) return undefined;
  return Boolean(status.canvas.unseen);
}

function pageVisibleNow(): boolean {
  return document.visibilityState !== "hidden";
}

/**
 * The canvas as a side-pane tab: follows the agent's canvas events, opens, closes or
 * toggles the pane when the agent or Ctrl+Shift+C asks, and tells the agent whether the
 * canvas is actually in view.
 */
export function useCanvas(emit: (message: PaneMessage) => void, status: unknown) {
  const t = useDesktopTranslate();
  const [artifact, setArtifact] = useState<Artifact | null>(null);
  const [unseen, setUnseen] = useState(false);
  const [shownPane, setShownPane] = useState<string | null>(null);
  const [pageVisible, setPageVisible] = useState(pageVisibleNow);
  const emitRef = useRef(emit);
  emitRef.current = emit;

  useEffect(() => {
    const pane = (action: PaneAction) => emitRef.current({ kind: "pane", tab: "canvas", action });
    let surfaced = false;
    return subscribeWhileMounted(
      () =>
        onEdgeEvent((event) => {
          if (!isPlainObject(event)) return;
          if (event.event === "surface") {
            surfaced = true;
            setArtifact(isPlainObject(event.artifact) ? event.artifact : null);
          } else if (event.event === "canvas" && isPlainObject(event.canvas)) {
            setUnseen(Boolean(event.canvas.unseen));
          } else if (event.event === "canvas.command") {
            const away = document.visibilityState === "hidden" || !document.hasFocus();
            if (event.command === "open") {
              pane("open");
              if (away) void windowShow().catch(() => {});
            } else if (event.command === "close") {
              pane("close");
            } else if (event.command === "toggle") {
              if (away) {
                pane("open");
                void windowShow().catch(() => {});
              } else {
                pane("toggle");
              }
            }
          }
        }),
      (isMounted) => {
        edgeArtifact().then(
          (current) => {
            // A surface event always wins over this first read.
            if (isMounted() && !surfaced && isPlainObject(current)) setArtifact(current);
          },
          () => {},
        );
      },
    );
  }, []);

  const fromStatus = statusUnseen(status);
  useEffect(() => {
    if (fromStatus !== undefined) setUnseen(fromStatus);
  }, [fromStatus]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.ctrlKey && event.shiftKey && !event.altKey && !event.metaKey && event.key.toLowerCase() === "c") {
        event.preventDefault();
        event.stopPropagation();
        emitRef.current({ kind: "pane", tab: "canvas", action: "toggle" });
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  useEffect(() => {
    const onVisibility = () => setPageVisible(pageVisibleNow());
    document.addEventListener("visibilitychange", onVisibility);
    return () => document.removeEventListener("visibilitychange", onVisibility);
  }, []);

  const canvasVisible = shownPane === "canvas" && pageVisible;
  const visibleRef = useRef(canvasVisible);
  visibleRef.current = canvasVisible;
  useEffect(() => {
    void edgeCall("canvas.visibility", { visible: canvasVisible }).catch(() => {});
  }, [canvasVisible]);

  useEffect(
    () =>
      subscribeWhileMounted(() =>
        onEdgeConnection((connected) => {
          if (connected) void edgeCall("canvas.visibility", { visible: visibleRef.current }).catch(() => {});
        }),
      ),
    [],
  );

  const onPane = useCallback((key: string | null) => setShownPane(key), []);
  const label = t("desktop.canvas.title");
  const tab = useMemo<PaneTab>(
    () => ({ key: "canvas", label, marked: unseen && !canvasVisible, render: () => <CanvasPane artifact={artifact} /> }),
    [label, unseen, canvasVisible, artifact],
  );
  return { tab, onPane };
}
