import { useCallback, useRef } from "react";
import { useRequestGuard } from "../kit/useRequestGuard";

/**
 * A screen's write counter beside its read guard. `beginWrite()` starts a write and
 * returns its check: true while no later write has begun and the screen is still the
 * same. `beginRead()` returns a check that also fails once any write began after the
 * read, so a re-read never overwrites what a newer write put on screen.
 */
export function useWriteGuard(scope?: string | null): { beginWrite: () => () => boolean; beginRead: () => () => boolean } {
  const guard = useRequestGuard(scope);
  const writes = useRef(0);
  const beginWrite = useCallback(() => {
    writes.current += 1;
    const mine = writes.current;
    const alive = guard();
    return () => alive() && writes.current === mine;
  }, [guard]);
  const readGuard = useRequestGuard(scope);
  const beginRead = useCallback(() => {
    const seen = writes.current;
    const alive = readGuard();
    return () => alive() && writes.current === seen;
  }, [readGuard]);
  return { beginWrite, beginRead };
}
