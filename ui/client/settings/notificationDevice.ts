// What the notifications tab needs from this device: the stored preferences and the two
// tones. The side panel's store owns the one record type, its defaults and its merge; the
// dialog only edits that record, so it takes the type (and the change event) from there.
import type { CategoryPrefs, NotificationPrefs } from "../services/notificationPrefs";

export type { CategoryPrefs, NotificationPrefs };
export { PREFS_CHANGED_EVENT } from "../services/notificationPrefs";

export interface NotificationDevice {
  load(): Promise<NotificationPrefs>;
  save(prefs: NotificationPrefs): Promise<void>;
  playTone(kind: "chat" | "scheduled"): void;
}

export const SECOND_TONE_DELAY_MS = 700;
