import { useEffect, useRef } from "react";

const pageVisible = () => document.visibilityState !== "hidden";

/**
 * Calls `poll` every `periodMs` while `active` and the page is visible. A hidden page
 * is not polled at all; when it shows again it is polled at once and the period starts
 * afresh, so what it shows catches up without a burst of missed polls.
 */
export function useVisiblePoll(poll: () => void, periodMs: number, active = true): void {
  const latest = useRef(poll);
  latest.current = poll;
  useEffect(() => {
    if (!active) return;
    let timer: ReturnType<typeof setInterval> | undefined;
    const start = () => {
      clearInterval(timer);
      timer = pageVisible() ? setInterval(() => latest.current(), periodMs) : undefined;
    };
    const onVisibility = () => {
      if (pageVisible()) latest.current();
      start();
    };
    start();
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [active, periodMs]);
}
