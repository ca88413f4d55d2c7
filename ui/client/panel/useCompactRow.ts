import { useLayoutEffect, useRef, useState, type RefObject } from "react";

/**
 * Whether a row of tabs needs its compact look: true when its labels, laid out in full,
 * are wider than the row. The full width is measured only while the row is not compact,
 * so the smaller look cannot talk itself back out of being needed.
 */
export function useCompactRow(row: RefObject<HTMLElement | null>, labels: string): boolean {
  const [compact, setCompact] = useState(false);
  const fullWidth = useRef(0);
  useLayoutEffect(() => {
    const element = row.current;
    if (!element) return;
    fullWidth.current = 0;
    const check = () => {
      if (!element.classList.contains("is-compact") || fullWidth.current === 0) fullWidth.current = element.scrollWidth;
      setCompact(fullWidth.current > element.clientWidth);
    };
    check();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(check);
    observer.observe(element);
    return () => observer.disconnect();
  }, [row, labels]);
  return compact;
}
