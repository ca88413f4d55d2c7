import { useCallback, useEffect, type KeyboardEvent, type RefObject } from "react";

// What Tab reaches: an element taken out of the tab order (tabindex -1, like the tabs that
// are not shown and the items of a closed menu) is not among them.
const FOCUSABLE = [
  "a[href]",
  "button:not([disabled])",
  "textarea:not([disabled])",
  "input:not([disabled]):not([type=hidden])",
  "select:not([disabled])",
  "[tabindex]",
]
  .map((selector) => `${selector}:not([tabindex="-1"])`)
  .join(", ");

/** The elements Tab may reach inside `root`, in document order. */
export function focusables(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)];
}

/**
 * Keeps keyboard focus inside `box` while it is mounted: focus moves in when it opens (to an
 * element marked `data-autofocus`, else the first one Tab reaches inside `start`, when given,
 * else inside the box), Tab and Shift+Tab wrap around, and focus goes back to where it was
 * when it closes. Returns the key handler to put on the box.
 */
export function useFocusTrap(box: RefObject<HTMLElement | null>, start?: RefObject<HTMLElement | null>): (event: KeyboardEvent) => void {
  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    const root = box.current;
    if (root) {
      const inStart = start?.current ? focusables(start.current)[0] : undefined;
      const first = root.querySelector<HTMLElement>("[data-autofocus]") ?? inStart ?? focusables(root)[0] ?? root;
      first.focus();
    }
    return () => before?.focus?.();
    // Only at opening and closing: later renders keep the focus where the person put it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return useCallback(
    (event: KeyboardEvent) => {
      if (event.key !== "Tab" || !box.current) return;
      const items = focusables(box.current);
      if (items.length === 0) {
        event.preventDefault();
        return;
      }
      const first = items[0]!;
      const last = items[items.length - 1]!;
      const inside = box.current.contains(document.activeElement);
      if (event.shiftKey && (document.activeElement === first || !inside)) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && (document.activeElement === last || !inside)) {
        event.preventDefault();
        first.focus();
      }
    },
    [box],
  );
}
