import { loadNotificationPrefs } from "../services/notificationPrefs";

type BadgingNavigator = Navigator & { setAppBadge?: (count: number) => Promise<void>; clearAppBadge?: () => Promise<void> };

/**
 * Shows the unread total on the application's badge while the person allows it, and
 * clears it at 0 or when they do not. Where the platform has no badge (WebKitGTK among
 * them), nothing happens; a refusal is ignored.
 */
export async function showAppBadge(total: number, navigatorLike: BadgingNavigator = navigator): Promise<void> {
  if (!navigatorLike.setAppBadge || !navigatorLike.clearAppBadge) return;
  try {
    const prefs = await loadNotificationPrefs();
    if (total > 0 && prefs.badgeEnabled) await navigatorLike.setAppBadge(total);
    else await navigatorLike.clearAppBadge();
  } catch {
    // Badges are a nicety.
  }
}
