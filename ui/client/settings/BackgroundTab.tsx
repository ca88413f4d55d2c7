import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { isPlainObject } from "../kit/isPlainObject";
import { ModelPicker } from "./ModelPicker";
import { errorText, useSettingsData } from "./settingsContext";
import { Select } from "../kit";

function DecisionModelPicker({ onFailure }: { onFailure: (message: string) => void }) {
  const { settings, updateSettings, isOpen } = useSettingsData();
  const [models, setModels] = useState<string[]>([]);
  const [chosen, setChosen] = useState(typeof settings.session_routing_decision_model === "string" ? settings.session_routing_decision_model : "");
  useEffect(() => {
    apiClient.listDecisionModels().then(
      (answer) => {
        const list = isPlainObject(answer) && Array.isArray(answer.models) ? answer.models : Array.isArray(answer) ? answer : [];
        const shared = list.filter((model) => !isPlainObject(model) || model.shared !== false);
        if (isOpen()) setModels(shared.map((model) => (isPlainObject(model) ? String(model.id ?? model.name ?? "") : String(model))));
      },
      () => undefined,
    );
  }, [isOpen]);
  const choose = useCallback(
    async (model: string) => {
      const previous = chosen;
      setChosen(model);
      try {
        await updateSettings({ session_routing_decision_model: model });
      } catch (error) {
        setChosen(previous);
        onFailure(errorText(error));
      }
    },
    [chosen, updateSettings, onFailure],
  );
  return (
    <label>
      Decision model{" "}
      <Select value={chosen} onChange={(event) => void choose(event.target.value)}>
        <option value="">None (routing model only)</option>
        {models.map((model) => (
          <option key={model} value={model}>
            {model}
          </option>
        ))}
      </Select>
    </label>
  );
}

// Administrative sections show fixed English texts.
export function BackgroundTab() {
  const { providers } = useSettingsData();
  const [routingError, setRoutingError] = useState<string | null>(null);
  if (providers.length === 0) return <p className="settings-hint">Add a model provider first; these choices need one.</p>;
  return (
    <>
      <section className="settings-section">
        <h3>Memory Processing</h3>
        <p className="settings-hint">The model for background extraction, compaction and the per-turn relevance router.</p>
        <ModelPicker label="Model" providerField="memory_extraction_provider_id" modelField="memory_extraction_model" emptyLabel="Default (same as conversation)" />
      </section>
      <section className="settings-section">
        <h3>Session Routing</h3>
        <DecisionModelPicker onFailure={setRoutingError} />
        <ModelPicker
          label="Routing model"
          providerField="session_routing_provider_id"
          modelField="session_routing_model"
          emptyLabel="Default (memory processing model)"
          filter={{ sharedOnly: true }}
          onFailure={setRoutingError}
        />
        <p className="settings-hint">A small, fast model with its reasoning turned off is plenty.</p>
        {routingError !== null && <p role="alert">{routingError}</p>}
      </section>
      <section className="settings-section">
        <h3>Title Generation</h3>
        <ModelPicker label="Model" providerField="title_generation_provider_id" modelField="title_generation_model" emptyLabel="Default (same as conversation)" />
      </section>
      <section className="settings-section">
        <h3>Vision Helper</h3>
        <p className="settings-hint">Describes pictures to agents whose own model cannot see.</p>
        <ModelPicker
          label="Model"
          providerField="vision_helper_provider_id"
          modelField="vision_helper_model"
          emptyLabel="None (OCR text only)"
          filter={{ picturesOnly: true }}
          goneMark=" (no longer marked for pictures)"
        />
      </section>
    </>
  );
}
