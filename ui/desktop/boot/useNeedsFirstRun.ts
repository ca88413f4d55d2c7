import { useEffect, useState } from "react";
import { isPlainObject } from "../../client/kit/isPlainObject";
import type { DesktopStatus } from "../status/desktopStatusContext";

/** How long the agent may stay unreachable before the wizard offers to start it. */
export const OFFLINE_GRACE_MS = 15_000;

/**
 * Whether the first-run wizard is needed: at once when the connected agent says it is
 * signed out, and after the offline grace when the link stays down. A restart that is
 * being applied takes the link down on purpose, so the grace does not run while paused
 * and starts afresh afterwards.
 */
export function useNeedsFirstRun({ connected, status }: DesktopStatus, paused: boolean): boolean {
  const offline = connected === false && !paused;
  const [graceOver, setGraceOver] = useState(false);

  useEffect(() => {
    setGraceOver(false);
    if (!offline) return;
    const timer = setTimeout(() => setGraceOver(true), OFFLINE_GRACE_MS);
    return () => clearTimeout(timer);
  }, [offline]);

  if (connected === true && isPlainObject(status) && status.signed_in === false) return true;
  return offline && graceOver;
}
