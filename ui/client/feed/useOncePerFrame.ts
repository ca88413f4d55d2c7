import { useEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";

const nextFrame =
  typeof requestAnimationFrame === "function"
    ? (callback: () => void) => {
        const frame = requestAnimationFrame(callback);
        return () => cancelAnimationFrame(frame);
      }
    : (callback: () => void) => {
        const timer = setTimeout(callback, 16);
        return () => clearTimeout(timer);
      };

/**
 * `value` as it is drawn: a change waits for the next frame, where it is drawn at once,
 * so that many changes between two frames (a reply's tokens arrive faster than the
 * screen refreshes) cost one drawing, and that drawing still reaches the screen in the
 * same frame. A change `urgent` says cannot wait is drawn straight away.
 */
export function useOncePerFrame<T>(value: T, urgent: (drawn: T, next: T) => boolean): T {
  const [drawn, setDrawn] = useState(value);
  let shown = drawn;
  if (value !== drawn && urgent(drawn, value)) {
    setDrawn(value);
    shown = value;
  }
  const latest = useRef(value);
  latest.current = value;
  const waiting = shown !== value;
  useEffect(() => {
    if (!waiting) return undefined;
    // Drawn inside the frame's own callback, before the browser lays out and paints it.
    return nextFrame(() => flushSync(() => setDrawn(latest.current)));
  }, [waiting, value]);
  return shown;
}
