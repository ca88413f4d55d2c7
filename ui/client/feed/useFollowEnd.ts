import { useCallback, useEffect, useRef } from "react";

/** How near the end counts as at the end, in pixels. */
const AT_END = 8;
/** How long after the person's wheel, key or touch a scroll is taken for theirs. */
const INTENT_MS = 700;

export interface FollowEnd {
  /** For the list's `scrollerRef`. */
  scroller: (element: HTMLElement | Window | null) => void;
  /** For the list's `followOutput`: new rows keep the end in view while it is followed. */
  followOutput: () => "auto" | false;
  /** Brings the end into view when it is followed (after something was drawn). */
  keepEnd: () => void;
}

/**
 * Keeps a list at its end while the person is there, and where they put it once they
 * scroll away. Whether they are at the end is decided only by their own scrolling (a
 * wheel, a key, a touch, the scroll bar): a last row that grows as a reply streams moves
 * the end away from the view without the person doing anything, and the list's own
 * corrections as it measures rows move the view too, so neither may stop the following.
 * While it is followed, every change of the content's height brings the end back, in the
 * same frame, before it is painted.
 */
export function useFollowEnd(key: string): FollowEnd {
  const following = useRef(true);
  const element = useRef<HTMLElement | null>(null);
  const detach = useRef<(() => void) | null>(null);

  const watched = useRef<{ observer: ResizeObserver; content: Element | null } | null>(null);

  const keepEnd = useCallback(() => {
    const scroller = element.current;
    if (!scroller) return;
    // The rows' own box (the list draws it once it has rows) grows with what is drawn.
    const content = scroller.querySelector('[data-testid="virtuoso-item-list"]');
    const watch = watched.current;
    if (watch && content && watch.content !== content) {
      if (watch.content) watch.observer.unobserve(watch.content);
      watch.observer.observe(content);
      watch.content = content;
    }
    if (!following.current) return;
    const end = scroller.scrollHeight - scroller.clientHeight;
    if (scroller.scrollTop < end) scroller.scrollTop = end;
  }, []);

  const scroller = useCallback(
    (target: HTMLElement | Window | null) => {
      detach.current?.();
      detach.current = null;
      element.current = target instanceof HTMLElement ? target : null;
      const node = element.current;
      if (!node) return;
      let intentUntil = 0;
      let held = false;
      const intent = () => {
        intentUntil = performance.now() + INTENT_MS;
      };
      const press = (event: PointerEvent) => {
        // A press on the scroller itself rather than a row is its scroll bar.
        if (event.target === node) held = true;
      };
      const release = () => {
        held = false;
      };
      const scrolled = () => {
        if (!held && performance.now() > intentUntil) return;
        following.current = node.scrollHeight - node.clientHeight - node.scrollTop <= AT_END;
      };
      // Without the observer (a page test's document) the end is kept after each drawing only.
      const resized = typeof ResizeObserver === "function" ? new ResizeObserver(keepEnd) : null;
      resized?.observe(node);
      watched.current = resized ? { observer: resized, content: null } : null;
      keepEnd();
      const listeners: [EventTarget, string, EventListener][] = [
        [node, "wheel", intent],
        [node, "touchmove", intent],
        [node, "keydown", intent],
        [node, "pointerdown", press as EventListener],
        [window, "pointerup", release],
        [node, "scroll", scrolled],
      ];
      for (const [on, type, listener] of listeners) on.addEventListener(type, listener, { passive: true });
      detach.current = () => {
        resized?.disconnect();
        watched.current = null;
        for (const [on, type, listener] of listeners) on.removeEventListener(type, listener);
      };
    },
    [keepEnd],
  );

  // Another conversation opens at its end.
  useEffect(() => {
    following.current = true;
  }, [key]);
  useEffect(() => () => detach.current?.(), []);

  const followOutput = useCallback((): "auto" | false => (following.current ? "auto" : false), []);
  return { scroller, followOutput, keepEnd };
}
