import { useEffect, useRef, useState } from "react";
import { useTranslate } from "../i18n/useTranslate";
import {
  PREFS_CHANGED_EVENT,
  SECOND_TONE_DELAY_MS,
  type CategoryPrefs,
  type NotificationPrefs,
  type NotificationDevice,
} from "./notificationDevice";
import { errorText, useSettingsData } from "./settingsContext";
import { Button, Checkbox, TextField, Switch } from "../kit";

const CATEGORIES = [
  ["chat", "settings.notif.chat"],
  ["scheduled", "settings.notif.scheduled"],
] as const;
const COLUMNS = [
  ["sound", "settings.notif.sound"],
  ["vibrate", "settings.notif.vibrate"],
  ["sticky", "settings.notif.pinned"],
] as const;

/** Per-device notification choices, each saved the moment it changes. */
export function NotificationsTab({ device }: { device: NotificationDevice }) {
  const translate = useTranslate();
  const { reportError, isOpen } = useSettingsData();
  const [choices, setChoices] = useState<NotificationPrefs | null>(null);
  const toneTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => {
    device.load().then(
      (loaded) => isOpen() && setChoices(loaded),
      (error: unknown) => reportError(translate("settings.notif.saveFailed", { error: errorText(error) })),
    );
    return () => {
      if (toneTimer.current !== null) clearTimeout(toneTimer.current);
    };
  }, [device, isOpen, reportError, translate]);
  if (choices === null) return <p role="status">…</p>;

  const change = async (next: NotificationPrefs) => {
    setChoices(next);
    try {
      await device.save(next);
      window.dispatchEvent(new Event(PREFS_CHANGED_EVENT));
    } catch (error) {
      reportError(translate("settings.notif.saveFailed", { error: errorText(error) }));
    }
  };
  const muted = choices.masterMuted;
  const setCategory = (kind: "chat" | "scheduled", field: keyof CategoryPrefs, value: boolean) =>
    void change({ ...choices, categories: { ...choices.categories, [kind]: { ...choices.categories[kind], [field]: value } } });
  const test = () => {
    device.playTone("chat");
    if (toneTimer.current !== null) clearTimeout(toneTimer.current);
    toneTimer.current = setTimeout(() => device.playTone("scheduled"), SECOND_TONE_DELAY_MS);
  };

  return (
    <section className="settings-section">
      <h3>{translate("settings.notif.title")}</h3>
      <p className="settings-hint">{translate("settings.notif.desc")}</p>
      <Switch label={translate("settings.notif.enabled")} checked={!muted} onChange={(event) => void change({ ...choices, masterMuted: !event.target.checked })} />
      <Button disabled={muted} title={translate("settings.notif.testHint")} onClick={test}>
        {translate("settings.notif.test")}
      </Button>
      <table>
        <caption>{translate("settings.notif.byKind")}</caption>
        <thead>
          <tr>
            <th />
            {COLUMNS.map(([field, label]) => (
              <th key={field} title={field === "sticky" ? translate("settings.notif.pinnedHint") : undefined}>
                {translate(label)}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {CATEGORIES.map(([kind, label]) => (
            <tr key={kind}>
              <th scope="row">{translate(label)}</th>
              {COLUMNS.map(([field, column]) => (
                <td key={field}>
                  <Checkbox
                    aria-label={`${translate(label)}: ${translate(column)}`}
                    disabled={muted}
                    checked={choices.categories[kind][field]}
                    onChange={(event) => setCategory(kind, field, event.target.checked)}
                  />
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
      <h4>{translate("settings.notif.visual")}</h4>
      <Switch label={translate("settings.notif.badge")} disabled={muted} checked={choices.badgeEnabled} onChange={(event) => void change({ ...choices, badgeEnabled: event.target.checked })} />
      <Switch label={translate("settings.notif.flicker")}
          disabled={muted}
          checked={choices.titleFlickerEnabled}
          onChange={(event) => void change({ ...choices, titleFlickerEnabled: event.target.checked })} />
      <h4>{translate("settings.notif.quiet")}</h4>
      <Switch label={translate("settings.notif.quietToggle")}
          disabled={muted}
          checked={choices.quietHoursEnabled}
          onChange={(event) => void change({ ...choices, quietHoursEnabled: event.target.checked })} />
      <label>
        {translate("settings.notif.from")}{" "}
        <TextField type="time" disabled={muted} value={choices.quietStart} onChange={(event) => void change({ ...choices, quietStart: event.target.value })} />
      </label>
      <label>
        {translate("settings.notif.to")}{" "}
        <TextField type="time" disabled={muted} value={choices.quietEnd} onChange={(event) => void change({ ...choices, quietEnd: event.target.value })} />
      </label>
    </section>
  );
}
