import { useCallback, useEffect, useRef } from "react";

/** How near the end counts as at the end, in pixels. */
const AT_END = 8;
/** Keys that scroll a list up. */
const UPWARD_KEYS = new Set(["ArrowUp", "PageUp", "Home"]);

export interface FollowEnd {
  /** For the list's `scrollerRef`. */
  scroller: (element: HTMLElement | Window | null) => void;
  /**
   * Brings the end into view when it is followed (after something was drawn, and for the
   * list's `totalListHeightChanged`). The list's own following (`followOutput`) stays off:
   * it scrolls to the end whenever it takes a move away from the end for growth, the
   * person's first wheel or key press among them.
   */
  keepEnd: () => void;
}

/**
 * Keeps a list at its end while the person is there, and where they put it once they
 * scroll away. A last row that grows as a reply streams moves the end away from the view
 * without the view moving, so only a move up, away from the end, stops the following (the
 * person's wheel, keys or scroll bar, or a jump to an earlier message), and reaching the
 * end again resumes it. While it is followed, every change of the content's height
 * brings the end back, in the same frame, before it is painted.
 */
export function useFollowEnd(key: string): FollowEnd {
  const following = useRef(true);
  const element = useRef<HTMLElement | null>(null);
  const detach = useRef<(() => void) | null>(null);

  const watched = useRef<{ observer: ResizeObserver; content: Element | null } | null>(null);
  /** Where the view was last seen, by a scroll event or by keeping the end. */
  const lastTop = useRef(0);
  /** The person turned the wheel or pressed a key upwards, and has not come back down. */
  const upward = useRef(false);

  // The rows' own box (the list draws it once it has rows) grows with what is drawn.
  const watch = useCallback(() => {
    const content = element.current?.querySelector('[data-testid="virtuoso-item-list"]') ?? null;
    const watching = watched.current;
    if (!watching || !content || watching.content === content) return;
    if (watching.content) watching.observer.unobserve(watching.content);
    watching.observer.observe(content);
    watching.content = content;
  }, []);

  const keepEnd = useCallback(() => {
    const scroller = element.current;
    watch();
    if (!scroller || !following.current) return;
    const end = scroller.scrollHeight - scroller.clientHeight;
    const top = scroller.scrollTop;
    // A move up whose scroll event has not come yet is the person's too: keeping the end
    // now would undo it.
    if (top < lastTop.current - 1 && end - top > AT_END) {
      following.current = false;
      lastTop.current = top;
      return;
    }
    if (top < end) scroller.scrollTop = end;
    lastTop.current = scroller.scrollTop;
  }, [watch]);

  const scroller = useCallback(
    (target: HTMLElement | Window | null) => {
      detach.current?.();
      detach.current = null;
      element.current = target instanceof HTMLElement ? target : null;
      const node = element.current;
      if (!node) return;
      lastTop.current = node.scrollTop;
      const scrolled = () => {
        const top = node.scrollTop;
        const atEnd = node.scrollHeight - node.clientHeight - top <= AT_END;
        // Reaching the end on the way down follows again; so does being at the end
        // (the list trims a pixel or two there), unless the person has just started up.
        if (atEnd && (top > lastTop.current + 1 || !upward.current)) {
          following.current = true;
          upward.current = false;
        } else if (top < lastTop.current - 1) following.current = false;
        lastTop.current = top;
      };
      // The person's wheel or keys upwards stop the following before anything moves: a
      // smooth scroll starts with a move of a pixel or two, still at the end, which
      // keeping the end would undo, and setting the position ends the scroll's animation.
      const up = () => {
        following.current = false;
        upward.current = true;
      };
      const wheeled = (event: WheelEvent) => {
        if (event.deltaY < 0) up();
      };
      // Keys typed into a text field move no list.
      const pressed = (event: KeyboardEvent) => {
        if (!UPWARD_KEYS.has(event.key) && !(event.key === " " && event.shiftKey)) return;
        const target = event.target instanceof HTMLElement ? event.target : null;
        if (target && (target.isContentEditable || target.closest("input, textarea, select"))) return;
        up();
      };
      // Without the observer (a page test's document) the end is kept after each drawing only.
      const resized = typeof ResizeObserver === "function" ? new ResizeObserver(keepEnd) : null;
      resized?.observe(node);
      watched.current = resized ? { observer: resized, content: null } : null;
      keepEnd();
      node.addEventListener("scroll", scrolled, { passive: true });
      node.addEventListener("wheel", wheeled, { passive: true });
      const page = node.ownerDocument;
      page.addEventListener("keydown", pressed);
      detach.current = () => {
        resized?.disconnect();
        watched.current = null;
        node.removeEventListener("scroll", scrolled);
        node.removeEventListener("wheel", wheeled);
        page.removeEventListener("keydown", pressed);
      };
    },
    [keepEnd],
  );

  // Another conversation opens at its end.
  useEffect(() => {
    following.current = true;
    upward.current = false;
  }, [key]);
  useEffect(() => () => detach.current?.(), []);

  return { scroller, keepEnd };
}
