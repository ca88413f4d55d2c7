import { useEffect, useRef } from "react";

/**
 * Calls `onReconnect` each time `connected` turns true again after it had been
 * true and then false; the first connection is not a reconnection.
 */
export function useOnReconnect(connected: boolean, onReconnect: () => void): void {
  const callback = useRef(onReconnect);
  callback.current = onReconnect;
  const wasConnected = useRef(false);
  const lost = useRef(false);

  useEffect(() => {
    if (connected) {
      if (lost.current) {
        lost.current = false;
        callback.current();
      }
      wasConnected.current = true;
    } else if (wasConnected.current) {
      lost.current = true;
    }
  }, [connected]);
}
