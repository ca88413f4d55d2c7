import { useCallback, useEffect, useRef, type RefObject } from "react";
import { dragContextWidth } from "../shell/storedLayout";

const RESIZING_CLASS = "shell-resizing";

/**
 * Dragging the panel's left edge: the panel grows as the pointer moves left, within what
 * it shares with the conversation beside it. The page carries "shell-resizing" while the
 * drag lasts, so the cursor stays and no text gets selected on the way.
 */
export function usePanelEdgeDrag(panel: RefObject<HTMLElement | null>, width: number, onWidth: (width: number) => void) {
  const stop = useRef<(() => void) | null>(null);
  useEffect(() => () => stop.current?.(), []);
  return useCallback(
    (event: React.PointerEvent) => {
      if (event.button !== 0) return;
      event.preventDefault();
      stop.current?.();
      const start = { startWidth: width, startX: event.clientX };
      const element = panel.current;
      const conversation = element?.parentElement?.querySelector(":scope > .shell-main") ?? element?.previousElementSibling ?? null;
      const shared = element && conversation ? element.getBoundingClientRect().width + conversation.getBoundingClientRect().width : null;
      document.documentElement.classList.add(RESIZING_CLASS);
      const move = (moved: PointerEvent) =>
        onWidth(dragContextWidth({ ...start, x: moved.clientX, sharedWidth: shared, windowWidth: window.innerWidth }));
      const end = () => {
        document.documentElement.classList.remove(RESIZING_CLASS);
        window.removeEventListener("pointermove", move);
        window.removeEventListener("pointerup", end);
        window.removeEventListener("pointercancel", end);
        stop.current = null;
      };
      window.addEventListener("pointermove", move);
      window.addEventListener("pointerup", end);
      window.addEventListener("pointercancel", end);
      stop.current = end;
    },
    [panel, width, onWidth],
  );
}
