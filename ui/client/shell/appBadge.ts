import { useEffect, useRef } from "react";
import { loadNotificationPrefs, PREFS_CHANGED_EVENT } from "../services/notificationPrefs";

export type BadgingNavigator = Navigator & { setAppBadge?: (count: number) => Promise<void>; clearAppBadge?: () => Promise<void> };

// Each write reads the preferences first, so two may overlap: only the newest one writes.
let newestWrite = 0;

/**
 * Shows the unread total on the application's badge while the person allows it, and
 * clears it at 0 or when they do not. Where the platform has no badge (WebKitGTK among
 * them), nothing happens; a refusal is ignored.
 */
export async function showAppBadge(total: number, navigatorLike: BadgingNavigator = navigator): Promise<void> {
  if (!navigatorLike.setAppBadge || !navigatorLike.clearAppBadge) return;
  const mine = ++newestWrite;
  try {
    const prefs = await loadNotificationPrefs();
    if (mine !== newestWrite) return;
    if (total > 0 && prefs.badgeEnabled) await navigatorLike.setAppBadge(total);
    else await navigatorLike.clearAppBadge();
  } catch {
    // Badges are a nicety.
  }
}

/** Keeps the badge on the unread total, also when the person turns the badge on or off. */
export function useAppBadge(total: number, navigatorLike: BadgingNavigator = navigator): void {
  const latest = useRef(total);
  latest.current = total;
  useEffect(() => void showAppBadge(total, navigatorLike), [total, navigatorLike]);
  useEffect(() => {
    const onPrefsChanged = () => void showAppBadge(latest.current, navigatorLike);
    window.addEventListener(PREFS_CHANGED_EVENT, onPrefsChanged);
    return () => window.removeEventListener(PREFS_CHANGED_EVENT, onPrefsChanged);
  }, [navigatorLike]);
}
