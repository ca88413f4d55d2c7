// This device's notification preferences and chimes in the form the settings dialog's
// Notifications tab takes them: it edits the record, and its test button plays the chimes.
import { playTestChime, type ChimeKind } from "./chimes";
import { loadNotificationPrefs, saveNotificationPrefs, type NotificationPrefs } from "../services/notificationPrefs";

export const deviceNotifications = {
  load: (): Promise<NotificationPrefs> => loadNotificationPrefs(),
  save: (prefs: NotificationPrefs): Promise<void> => saveNotificationPrefs(prefs),
  playTone: (kind: ChimeKind): void => playTestChime(kind),
};
