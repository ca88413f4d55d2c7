import { useCallback, useEffect, useRef, useState } from "react";
import type { ShellTarget } from "./shellTargets";

const ENTRY = { shell: "conv" } as const;

/**
 * What the main pane shows, with one browser-history entry standing for it, so the
 * browser's Back closes the target instead of leaving the page (and a second Back leaves).
 */
export function useShellHistory() {
  const [target, setTarget] = useState<ShellTarget | null>(null);
  const pushed = useRef(false);

  useEffect(() => {
    const onPop = () => {
      pushed.current = false;
      setTarget(null);
    };
    window.addEventListener("popstate", onPop);
    return () => window.removeEventListener("popstate", onPop);
  }, []);

  const open = useCallback((next: ShellTarget) => {
    setTarget(next);
    if (!pushed.current) {
      pushed.current = true;
      window.history.pushState(ENTRY, "");
    }
  }, []);

  const close = useCallback(() => setTarget(null), []);

  /** The shell's own back button: through history when the shell pushed, else a plain close. */
  const back = useCallback(() => {
    if (pushed.current) window.history.back();
    else setTarget(null);
  }, []);

  return { target, open, close, back };
}
