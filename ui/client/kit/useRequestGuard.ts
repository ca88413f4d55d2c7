import { useCallback, useEffect, useRef } from "react";
import { captureGeneration } from "./generationGuard";

/**
 * The one guard for a screen's asynchronous results. `begin()` starts a job and
 * returns its check: true only while this is still the newest job, the component is
 * mounted, the sign-in generation has not moved and the given scope (say, the open
 * conversation) is the same as when the job began.
 */
export function useRequestGuard(scope?: string | null): () => () => boolean {
  const counter = useRef(0);
  const mounted = useRef(true);
  const scopeRef = useRef(scope);
  scopeRef.current = scope;
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return useCallback(() => {
    counter.current += 1;
    const job = counter.current;
    const startedIn = scopeRef.current;
    const sameUser = captureGeneration();
    return () => mounted.current && counter.current === job && scopeRef.current === startedIn && sameUser();
  }, []);
}
