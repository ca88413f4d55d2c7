// What the notifications tab needs from this device: the stored preferences and the two
// tones. The side panel's store provides them; the dialog only edits.

export interface CategoryChoice {
  sound: boolean;
  vibrate: boolean;
  sticky: boolean;
}

export interface NotificationChoices {
  masterMuted: boolean;
  badgeEnabled: boolean;
  titleFlickerEnabled: boolean;
  quietHoursEnabled: boolean;
  quietStart: string;
  quietEnd: string;
  categories: { chat: CategoryChoice; scheduled: CategoryChoice };
}

export interface NotificationDevice {
  load(): Promise<NotificationChoices>;
  save(choices: NotificationChoices): Promise<void>;
  playTone(kind: "chat" | "scheduled"): void;
}

export const NOTIFICATION_PREFS_CHANGED = "ovra-notification-prefs-changed";
export const SECOND_TONE_DELAY_MS = 700;
