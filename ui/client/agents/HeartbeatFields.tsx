import { useId } from "react";
import { useTranslate } from "../i18n/useTranslate";
import { Switch, TextArea, TextField } from "../kit";
import { DEFAULT_TIME_ZONE, timeZoneList } from "../kit/timeZones";
import { HEARTBEAT_MAX_MINUTES, HEARTBEAT_MIN_MINUTES, HEARTBEAT_STEP_MINUTES, heartbeatMinutes, heartbeatZoneUnknown, type HeartbeatDraft } from "./heartbeat";

export interface HeartbeatFieldsProps {
  draft: HeartbeatDraft;
  onChange: (draft: HeartbeatDraft) => void;
  /** The save's check failed on the off hours. */
  quietInvalid?: boolean;
  disabled?: boolean;
}

/** The heartbeat's fields: on or off, how often, off hours, time zone and what to ask. */
export function HeartbeatFields({ draft, onChange, quietInvalid, disabled }: HeartbeatFieldsProps) {
  const t = useTranslate();
  const zones = useId();
  const set = (patch: Partial<HeartbeatDraft>) => onChange({ ...draft, ...patch });
  return (
    <div className="agent-heartbeat">
      <Switch label={t("agentEditor.timer.title")} hint={t("agentEditor.timer.hint")} checked={draft.enabled} disabled={disabled} onCheckedChange={(enabled) => set({ enabled })} />
      {draft.enabled ? (
        <>
          <TextField
            label={t("agentEditor.timer.every")}
            hint={t("agentEditor.timer.minutes")}
            type="number"
            inputMode="numeric"
            min={HEARTBEAT_MIN_MINUTES}
            max={HEARTBEAT_MAX_MINUTES}
            step={HEARTBEAT_STEP_MINUTES}
            value={String(draft.everyMinutes)}
            disabled={disabled}
            onChange={(event) => set({ everyMinutes: Number(event.target.value) })}
            onBlur={(event) => set({ everyMinutes: heartbeatMinutes(event.target.value) })}
          />
          <Switch label={t("agentEditor.timer.off")} checked={draft.quietOn} disabled={disabled} onCheckedChange={(quietOn) => set({ quietOn })} />
          {draft.quietOn ? (
            <div className="agent-heartbeat__quiet">
              <TextField aria-label={t("agentEditor.timer.offStart")} type="time" value={draft.quietStart} disabled={disabled} invalid={quietInvalid && draft.quietStart === ""} onChange={(event) => set({ quietStart: event.target.value })} />
              <span>{t("agentEditor.timer.to")}</span>
              <TextField aria-label={t("agentEditor.timer.offEnd")} type="time" value={draft.quietEnd} disabled={disabled} invalid={quietInvalid && draft.quietEnd === ""} onChange={(event) => set({ quietEnd: event.target.value })} />
            </div>
          ) : null}
          {quietInvalid ? <p className="agent-editor__error" role="alert">{t("agentEditor.check.quietHours")}</p> : null}
          <TextField
            label={t("agentEditor.timer.timezone")}
            list={zones}
            value={draft.timezone}
            disabled={disabled}
            onChange={(event) => set({ timezone: event.target.value })}
            hint={heartbeatZoneUnknown(draft) ? t("agentEditor.timer.invalid", { zone: DEFAULT_TIME_ZONE }) : undefined}
          />
          <datalist id={zones}>
            {timeZoneList(null).map((zone) => (
              <option key={zone} value={zone} />
            ))}
          </datalist>
          <TextArea label={t("agentEditor.timer.ask")} hint={t("agentEditor.timer.default")} placeholder={t("agentEditor.timer.example")} rows={3} value={draft.prompt} disabled={disabled} onChange={(event) => set({ prompt: event.target.value })} />
        </>
      ) : null}
    </div>
  );
}
