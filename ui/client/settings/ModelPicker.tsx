import { useState } from "react";
import { modelKey, modelOptions, splitModelKey, type ModelOptionFilter } from "./modelChoice";
import { errorText, useSettingsData } from "./settingsContext";
import { Select } from "../kit";

interface ModelPickerProps {
  label: string;
  providerField: string;
  modelField: string;
  emptyLabel: string;
  filter?: ModelOptionFilter;
  /** How a stored choice that is no longer offered is marked. */
  goneMark?: string;
  /** Shows a failure under the picker rather than in the error bar. */
  onFailure?: (message: string) => void;
}

/** One account model choice: saved at once as two fields, restored when the save fails. */
export function ModelPicker({ label, providerField, modelField, emptyLabel, filter, goneMark = " (no longer offered)", onFailure }: ModelPickerProps) {
  const { settings, updateSettings, providers, reportError } = useSettingsData();
  const stored = modelKey(settings[providerField], settings[modelField]);
  const [chosen, setChosen] = useState(stored);
  const options = modelOptions(providers, filter);
  const gone = chosen !== "" && !options.some((option) => option.key === chosen);

  const choose = async (key: string) => {
    const previous = chosen;
    setChosen(key);
    const { providerId, model } = splitModelKey(key);
    try {
      await updateSettings({ [providerField]: providerId, [modelField]: model });
    } catch (error) {
      setChosen(previous);
      (onFailure ?? reportError)(errorText(error));
    }
  };

  return (
    <label className="settings-model-picker">
      {label}{" "}
      <Select value={chosen} onChange={(event) => void choose(event.target.value)}>
        <option value="">{emptyLabel}</option>
        {options.map((option) => (
          <option key={option.key} value={option.key}>
            {option.label}
          </option>
        ))}
        {gone && <option value={chosen}>{`${splitModelKey(chosen).model}${goneMark}`}</option>}
      </Select>
    </label>
  );
}
