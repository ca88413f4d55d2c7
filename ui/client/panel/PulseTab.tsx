import { useTranslate } from "../i18n/useTranslate";
import { relativeTime } from "../kit/format";
import type { ProbeType, PulseState } from "./usePulse";
import { Button, Checkbox, Select, TextField } from "../kit";

// What each kind of probe looks like, shown as the value's placeholder.
const EXAMPLES: Record<ProbeType, string> = {
  command: "gh issue list --label blocked --json number,title",
  http: "http://localhost:8080/board/state",
  file: "status/board.json",
};

const PROBE_LABELS: Record<ProbeType, string> = {
  command: "panel.pulse.command",
  http: "panel.pulse.http",
  file: "panel.pulse.file",
};

/** The thread's recurring check: what it probes, how often, and when it posts. */
export function PulseTab({ pulse, channel }: { pulse: PulseState; channel: boolean }) {
  const t = useTranslate();
  const { draft, saved, saveState } = pulse;
  if (!draft || !saved) return <p className="files__note">{t("common.loading")}</p>;
  const changed = JSON.stringify(draft) !== JSON.stringify(saved);
  return (
    <div className="panel-pulse">
      <p className="panel-hint">{t(channel ? "panel.pulse.hintThread" : "panel.pulse.hintChat")}</p>
      <label className="panel-field">
        <Checkbox checked={draft.enabled} onChange={(event) => pulse.edit({ enabled: event.target.checked })} />
        <span>{t("panel.pulse.enabled")}</span>
      </label>
      <label className="panel-field">
        <span>{t("panel.pulse.every")}</span>
        <TextField
          type="number"
          className="panel-pulse__cadence"
          min={5}
          step={1}
          value={draft.cadence}
          onChange={(event) => pulse.edit({ cadence: event.target.value })}
        />
        <span>{t("panel.pulse.minutes")}</span>
      </label>
      <label className="panel-field panel-field--column">
        <span>{t("panel.pulse.probe")}</span>
        <Select className="panel-pulse__probe" value={draft.probeType} onChange={(event) => pulse.edit({ probeType: event.target.value as ProbeType })}>
          {(Object.keys(PROBE_LABELS) as ProbeType[]).map((type) => (
            <option key={type} value={type}>
              {t(PROBE_LABELS[type])}
            </option>
          ))}
        </Select>
        <TextField
          type="text"
          className="panel-pulse__value"
          value={draft.probeValue}
          placeholder={EXAMPLES[draft.probeType]}
          onChange={(event) => pulse.edit({ probeValue: event.target.value })}
        />
      </label>
      <label className="panel-field panel-field--column">
        <span>{t("panel.pulse.extract")}</span>
        <TextField
          type="text"
          className="panel-pulse__extract"
          value={draft.extract}
          placeholder={t("panel.pulse.extractPlaceholder")}
          onChange={(event) => pulse.edit({ extract: event.target.value })}
        />
      </label>
      <label className="panel-field panel-field--column">
        <span>{t("panel.pulse.post")}</span>
        <Select className="panel-pulse__post" value={draft.postOn} onChange={(event) => pulse.edit({ postOn: event.target.value as "change" | "always" })}>
          <option value="change">{t("panel.pulse.onChange")}</option>
          <option value="always">{t("panel.pulse.always")}</option>
        </Select>
      </label>
      <div className="panel-pulse__row">
        <span className="panel-pulse__last">
          {pulse.lastRun ? t("panel.pulse.lastChecked", { when: relativeTime(pulse.lastRun, Date.now(), t) }) : t("panel.pulse.never")}
        </span>
        {changed || saveState === "saving" || saveState === "failed" ? (
          <Button className="panel-pulse__save" disabled={saveState === "saving"} onClick={pulse.save}>
            {saveState === "saving" ? t("common.saving") : t("common.save")}
          </Button>
        ) : null}
      </div>
    </div>
  );
}
