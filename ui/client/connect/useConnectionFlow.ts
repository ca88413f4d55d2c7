import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { ConnectionFlowMachine, type ConnectionFlowOptions } from "./connectionFlowMachine";
import { sessionStore } from "./pendingConnect";

export type ConnectionFlowSettings = Omit<ConnectionFlowOptions, "now" | "openWindow" | "storage" | "setTimer" | "clearTimer">;

/**
 * Runs one sign-in flow for a screen: the page's clock, window and session storage,
 * resumed from a reload on mount and stopped (its record kept) on unmount. The latest
 * callbacks are used without restarting the flow.
 */
export function useConnectionFlow(settings: ConnectionFlowSettings): ConnectionFlowMachine {
  const latest = useRef(settings);
  latest.current = settings;
  const [machine] = useState(
    () =>
      new ConnectionFlowMachine({
        ...settings,
        start: (body) => latest.current.start(body),
        check: (attemptId) => latest.current.check(attemptId),
        onDone: (connections) => latest.current.onDone?.(connections),
        onStepDone: (connection, step) => latest.current.onStepDone?.(connection, step),
        now: () => Date.now(),
        // In the desktop window this answers null: the person follows the link instead.
        openWindow: (url, name, features) => window.open(url, name, features),
        storage: sessionStore(),
      }),
  );
  useSyncExternalStore(
    (listener) => machine.subscribe(listener),
    () => machine.state,
  );
  useEffect(() => {
    machine.resume();
    return () => machine.dispose();
  }, [machine]);
  return machine;
}
