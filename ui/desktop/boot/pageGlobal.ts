import type { SetupProfile } from "./InstallerConfirmation";

/** What the desktop program tells the page about the setup before any page script runs. */
export interface PortableBoot {
  profile: SetupProfile;
  context: null;
  previous: string | null;
}

declare global {
  interface Window {
    __OVRA_PORTABLE__?: unknown;
  }
}

/**
 * The page global as the boot gate reads it. The program always defines it; anything
 * unexpected in it counts as a setup that could not be checked, never as a fresh one.
 */
export function readPortableBoot(): PortableBoot {
  const raw = typeof window === "undefined" ? undefined : window.__OVRA_PORTABLE__;
  const object = typeof raw === "object" && raw !== null ? (raw as Record<string, unknown>) : {};
  const profile = object.profile === "fresh" || object.profile === "existing" ? object.profile : "unknown";
  const previous = typeof object.previous === "string" ? object.previous : null;
  return { profile, context: null, previous };
}
