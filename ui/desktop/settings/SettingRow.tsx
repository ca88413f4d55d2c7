import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { choiceLabel, settingLabel } from "./configEditorLabels";
import { numberFieldValue, type SchemaRow } from "./configSchema";
import { Checkbox, Select, TextField } from "../../client/kit";

interface SettingRowProps {
  row: SchemaRow;
  value: unknown;
  draft: unknown;
  onChange: (key: string, value: unknown) => void;
}

function text(value: unknown): string {
  if (value === undefined || value === null) return "";
  return typeof value === "string" ? value : String(value);
}

export function SettingRow({ row, value, draft, onChange }: SettingRowProps) {
  const translate = useDesktopTranslate();
  const id = `setting-${row.key}`;
  const shown = draft !== undefined ? draft : value;
  const label = settingLabel(translate, row, "label");
  const help = settingLabel(translate, row, "help");
  const helpLine = help !== "" && <span className="app-setting-help">{help}</span>;

  if (row.kind === "check") {
    return (
      <div className="app-setting app-setting-check">
        <Checkbox id={id} checked={Boolean(shown)} onChange={(event) => onChange(row.key, event.target.checked)} />
        <label htmlFor={id}>{label}</label>
        {helpLine}
      </div>
    );
  }

  let control;
  if (row.kind === "combo") {
    const choices = Array.isArray(row.choices) ? row.choices.filter((c): c is string => typeof c === "string") : [];
    control = (
      <Select id={id} value={text(shown)} onChange={(event) => onChange(row.key, event.target.value)}>
        {choices.map((choice) => (
          <option key={choice} value={choice}>
            {choiceLabel(translate, row.key, choice)}
          </option>
        ))}
      </Select>
    );
  } else if (row.kind === "number") {
    control = (
      <TextField id={id} type="number" value={text(shown)} onChange={(event) => onChange(row.key, numberFieldValue(event.target.value))} />
    );
  } else if (row.kind === "secret") {
    // The stored secret never reaches the page; the field shows only what is typed now.
    const stored = typeof value === "object" && value !== null && Boolean((value as { set?: unknown }).set);
    control = (
      <TextField
        id={id}
        type="password"
        autoComplete="off"
        value={typeof draft === "string" ? draft : ""}
        placeholder={translate(stored ? "desktop.settings.secretSet" : "desktop.settings.secretNotSet")}
        onChange={(event) => onChange(row.key, event.target.value === "" ? undefined : event.target.value)}
      />
    );
  } else {
    control = <TextField id={id} type="text" value={text(shown)} onChange={(event) => onChange(row.key, event.target.value)} />;
  }
  return (
    <div className="app-setting">
      <label htmlFor={id}>{label}</label>
      {control}
      {helpLine}
    </div>
  );
}
