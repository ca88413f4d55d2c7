import { useState } from "react";
import { retentionDays } from "./retentionDays";
import { errorText, useSettingsData } from "./settingsContext";
import { Switch, TextField } from "../kit";

// The administrative and diagnostic sections show fixed English texts.
export function DiagnosticsTab() {
  const { isAdmin, settings, updateSettings, reportError } = useSettingsData();
  const [capture, setCapture] = useState(settings.prompt_capture_default === "true");
  const [days, setDays] = useState(typeof settings.prompt_capture_retention_days === "string" ? settings.prompt_capture_retention_days : "0");

  const saveCapture = async (next: boolean) => {
    setCapture(next);
    try {
      await updateSettings({ prompt_capture_default: next ? "true" : "false" });
    } catch (error) {
      setCapture(!next);
      reportError(`Failed to save prompt capture default: ${errorText(error)}`);
    }
  };
  const saveDays = async () => {
    const value = retentionDays(days);
    setDays(value);
    try {
      await updateSettings({ prompt_capture_retention_days: value });
    } catch (error) {
      reportError(`Failed to save prompt retention: ${errorText(error)}`);
    }
  };
  return (
    <section className="settings-section">
      <h3>Prompt Capture</h3>
      <Switch label="Capture prompts by default in every conversation" checked={capture} onChange={(event) => void saveCapture(event.target.checked)} />
      {isAdmin && (
        <label>
          Delete snapshots older than{" "}
          <TextField
            type="number"
            min={0}
            max={365}
            value={days}
            onChange={(event) => setDays(event.target.value)}
            onBlur={() => void saveDays()}
            onKeyDown={(event) => {
              if (event.key === "Enter") void saveDays();
            }}
          />{" "}
          days (0 = keep forever)
        </label>
      )}
    </section>
  );
}
