import { useId, useMemo, useState } from "react";
import { useTranslate } from "../i18n/useTranslate";
import { Button, IconButton, IconChevronDown, IconChevronUp, IconClose, Select } from "../kit";
import { moveEntry, pinOptions, THINKING_VALUES, type ModelEntry, type ModelProvider, type Thinking } from "./modelList";

export interface ModelPickerProps {
  /** The list's heading. */
  label: string;
  entries: readonly ModelEntry[];
  onChange: (entries: ModelEntry[]) => void;
  /** Canonical model names served by some provider, for "Add". */
  canonicals: readonly string[];
  providers: readonly ModelProvider[];
  /** Each entry gets its own thinking choice (the brains' lists). */
  perEntryThinking?: boolean;
  disabled?: boolean;
}

/** The thinking choice's label: "Provider default", "Off — answer directly", … */
export function thinkingLabelKey(value: Thinking): string {
  return `agentEditor.thinking.${value === "" ? "default" : value}`;
}

/**
 * A priority list of models: rank, name, the pinned provider or "any", and up, down and
 * remove; "Add" takes a canonical model, "Pin" a provider's own model.
 */
export function ModelPicker({ label, entries, onChange, canonicals, providers, perEntryThinking, disabled }: ModelPickerProps) {
  const t = useTranslate();
  const id = useId();
  const [canonical, setCanonical] = useState("");
  const { options, preselected } = useMemo(() => pinOptions(providers), [providers]);
  const [pin, setPin] = useState<string | null>(null);
  const pinValue = pin ?? preselected;
  const providerName = (providerId: string) => providers.find((provider) => provider.id === providerId)?.name ?? providerId;
  const change = (index: number, entry: ModelEntry) => onChange(entries.map((old, at) => (at === index ? entry : old)));
  return (
    <div className="agent-models" role="group" aria-labelledby={`${id}-label`}>
      <div id={`${id}-label`} className="agent-models__label">{label}</div>
      {entries.length === 0 ? null : (
        <ol className="agent-models__list">
          {entries.map((entry, index) => {
            const name = entry.model || t("agentEditor.models.unnamed");
            return (
              <li key={`${index}:${entry.provider_id ?? ""}:${entry.model}`} className="agent-models__row">
                <span className="agent-models__rank">{index + 1}</span>
                <span className="agent-models__name">{name}</span>
                <span
                  className="agent-models__badge"
                  title={entry.provider_id ? t("agentEditor.models.pinned", { provider: providerName(entry.provider_id) }) : t("agentEditor.models.anyTitle")}
                >
                  {entry.provider_id ? providerName(entry.provider_id) : t("agentEditor.models.any")}
                </span>
                {perEntryThinking ? (
                  <Select
                    aria-label={t("agentEditor.thinking.label")}
                    value={entry.thinking ?? ""}
                    disabled={disabled}
                    onChange={(event) => change(index, { ...entry, thinking: event.target.value as Thinking })}
                  >
                    {THINKING_VALUES.map((value) => (
                      <option key={value} value={value}>
                        {value === "" ? t("agentEditor.coord.thinkingDefault") : t("agentEditor.coord.thinking", { value: t(thinkingLabelKey(value)) })}
                      </option>
                    ))}
                  </Select>
                ) : null}
                <IconButton size="small" variant="quiet" icon={IconChevronUp} label={t("agentEditor.models.up")} disabled={disabled || index === 0} onClick={() => onChange(moveEntry(entries, index, -1))} />
                <IconButton size="small" variant="quiet" icon={IconChevronDown} label={t("agentEditor.models.down")} disabled={disabled || index === entries.length - 1} onClick={() => onChange(moveEntry(entries, index, 1))} />
                <IconButton size="small" variant="quiet" icon={IconClose} label={t("agentEditor.models.remove")} disabled={disabled} onClick={() => onChange(entries.filter((_, at) => at !== index))} />
              </li>
            );
          })}
        </ol>
      )}
      <div className="agent-models__add">
        <Select aria-label={t("agentEditor.models.choose")} value={canonical} disabled={disabled || canonicals.length === 0} onChange={(event) => setCanonical(event.target.value)}>
          <option value="">{t("agentEditor.models.choose")}</option>
          {canonicals.map((name) => (
            <option key={name} value={name}>{name}</option>
          ))}
        </Select>
        <Button
          size="small"
          disabled={disabled || canonical === ""}
          onClick={() => {
            onChange([...entries, { model: canonical }]);
            setCanonical("");
          }}
        >
          {t("agentEditor.models.add")}
        </Button>
      </div>
      <div className="agent-models__add">
        {options.length === 0 ? (
          <span className="agent-models__none">{t("agentEditor.models.noProviders")}</span>
        ) : (
          <>
            <Select aria-label={t("agentEditor.models.select")} value={pinValue} disabled={disabled} onChange={(event) => setPin(event.target.value)}>
              {options.map((option) => (
                <option key={option.value} value={option.value}>{option.label}</option>
              ))}
            </Select>
            <Button
              size="small"
              disabled={disabled || !options.some((option) => option.value === pinValue)}
              onClick={() => {
                const option = options.find((candidate) => candidate.value === pinValue);
                if (option) onChange([...entries, { model: option.model, provider_id: option.provider_id }]);
              }}
            >
              {t("agentEditor.models.pin")}
            </Button>
          </>
        )}
      </div>
    </div>
  );
}
