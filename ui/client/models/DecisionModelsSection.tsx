import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { Actions, Button, Dialog, IconButton, IconDelete, IconEdit, IconPlus, Select, TextField } from "../kit";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import { errorText, useSettingsData } from "../settings/settingsContext";

interface DecisionModel {
  id: string;
  name: string;
  provider_id?: string;
  adapter?: string;
  model?: string;
  endpoint?: string;
  continue_min?: number;
  split_min?: number;
  shared?: boolean;
  editable?: boolean;
}

interface Adapter {
  id: string;
  label: string;
  default_endpoint?: string;
  default_continue_min?: number;
  default_split_min?: number;
}

interface Draft {
  name: string;
  model: string;
  adapter: string;
  provider_id: string;
  endpoint: string;
  continue_min: string;
  split_min: string;
}

const listOf = <T,>(answer: unknown, member: string): T[] => {
  const value = isPlainObject(answer) ? answer[member] : answer;
  return Array.isArray(value) ? (value.filter(isPlainObject) as T[]) : [];
};

/** A new type keeps the address and thresholds only where they were still the old type's defaults. */
export function switchAdapter(draft: Draft, from: Adapter | undefined, to: Adapter): Draft {
  const carried = (value: string, oldDefault: unknown, newDefault: unknown) =>
    from === undefined || value === "" || value === String(oldDefault ?? "") ? String(newDefault ?? "") : value;
  return {
    ...draft,
    adapter: to.id,
    endpoint: carried(draft.endpoint, from?.default_endpoint, to.default_endpoint),
    continue_min: carried(draft.continue_min, from?.default_continue_min, to.default_continue_min),
    split_min: carried(draft.split_min, from?.default_split_min, to.default_split_min),
  };
}

function threshold(text: string, name: string): number {
  const value = Number(text);
  if (text.trim() === "" || !Number.isFinite(value) || value < 0.01 || value > 1) throw new Error(`${name} must be from 0.01 to 1`);
  return Math.round(value * 100) / 100;
}

/** The models that decide whether a message continues a conversation or starts another. */
export function DecisionModelsSection() {
  const { isAdmin, settings, updateSettings, providers } = useSettingsData();
  const begin = useRequestGuard();
  const [models, setModels] = useState<DecisionModel[]>([]);
  const [adapters, setAdapters] = useState<Adapter[]>([]);
  const [line, setLine] = useState<string | null>(null);
  const [mine, setMine] = useState(typeof settings.decision_model === "string" ? settings.decision_model : "");
  const [editing, setEditing] = useState<{ row: DecisionModel | null; draft: Draft } | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [deleting, setDeleting] = useState<DecisionModel | null>(null);

  const load = useCallback(async () => {
    const current = begin();
    try {
      const [listed, types] = await Promise.all([apiClient.listDecisionModels(), apiClient.listDecisionAdapters()]);
      if (!current()) return;
      setModels(listOf<DecisionModel>(listed, "models"));
      setAdapters(listOf<Adapter>(types, "adapters"));
    } catch (error) {
      if (current()) setLine(errorText(error));
    }
  }, [begin]);
  useEffect(() => {
    void load();
  }, [load]);

  const providerName = (id: string | undefined) => providers.find((provider) => provider.id === id)?.name ?? id ?? "";
  const adapterLabel = (id: string | undefined) => adapters.find((adapter) => adapter.id === id)?.label ?? id ?? "";
  const routing = models.find((model) => model.shared && model.id === settings.session_routing_decision_model);
  const keyProviders = providers.filter((provider) => provider.builtin !== true && provider.built_in !== true && (provider.shared !== true || isAdmin));

  const useForMe = async (id: string) => {
    const previous = mine;
    setMine(id);
    try {
      await updateSettings({ decision_model: id });
    } catch (error) {
      setMine(previous);
      setLine(errorText(error));
    }
  };

  const open = (row: DecisionModel | null) => {
    const first = adapters[0];
    const draft: Draft = row
      ? {
          name: row.name,
          model: row.model ?? "",
          adapter: row.adapter ?? "",
          provider_id: row.provider_id ?? "",
          endpoint: row.endpoint ?? "",
          continue_min: String(row.continue_min ?? ""),
          split_min: String(row.split_min ?? ""),
        }
      : switchAdapter({ name: "", model: "", adapter: "", provider_id: "", endpoint: "", continue_min: "", split_min: "" }, undefined, first!);
    setProblem(null);
    setEditing({ row, draft });
  };

  const save = async () => {
    if (!editing) return;
    const { draft, row } = editing;
    let body: Record<string, unknown>;
    try {
      if (draft.name.trim() === "") throw new Error("Name is required");
      body = { name: draft.name.trim(), model: draft.model.trim(), adapter: draft.adapter, provider_id: draft.provider_id };
      if (isAdmin) Object.assign(body, { endpoint: draft.endpoint.trim(), continue_min: threshold(draft.continue_min, "Continue at ≥"), split_min: threshold(draft.split_min, "New / switch at ≥") });
    } catch (error) {
      return setProblem((error as Error).message);
    }
    try {
      if (row) await apiClient.updateDecisionModel(row.id, body);
      else await apiClient.createDecisionModel(body);
      setEditing(null);
      await load();
    } catch (error) {
      setProblem(errorText(error));
    }
  };

  const set = (changes: Partial<Draft>) => editing && setEditing({ ...editing, draft: { ...editing.draft, ...changes } });

  return (
    <section className="settings-section models-decision" aria-labelledby="decision-heading">
      <header className="models-section__header">
        <h4 id="decision-heading">Decision models</h4>
        <Button icon={IconPlus} disabled={adapters.length === 0} onClick={() => open(null)}>
          Add decision model
        </Button>
      </header>
      {line !== null ? (
        <p role="alert" className="usage-line usage-line--error">
          {line}
        </p>
      ) : null}
      <Select label="Use for me" value={mine} onChange={(event) => void useForMe(event.target.value)}>
        <option value="">Instance default ({routing?.name ?? "none"})</option>
        {models.map((model) => (
          <option key={model.id} value={model.id}>
            {model.name}
          </option>
        ))}
      </Select>
      <ul className="models-list">
        {models.map((model) => (
          <li key={model.id} className="models-row" data-decision={model.id}>
            <span className="models-row__name">
              <strong>{model.name}</strong> <span className="people-badge">{model.shared ? "Shared" : "Yours"}</span>
            </span>
            <span className="usage-line">
              {model.model} · {adapterLabel(model.adapter)} · via {providerName(model.provider_id)} · continue ≥ {model.continue_min} · split ≥ {model.split_min}
            </span>
            {model.editable ? (
              <Actions align="start">
                <IconButton size="small" icon={IconEdit} label={`Edit ${model.name}`} onClick={() => open(model)} />
                <IconButton size="small" icon={IconDelete} label={`Delete ${model.name}`} onClick={() => setDeleting(model)} />
              </Actions>
            ) : null}
          </li>
        ))}
      </ul>
      {deleting ? (
        <Dialog
          size="small"
          title="Delete decision model"
          onClose={() => setDeleting(null)}
          footer={
            <Actions>
              <Button variant="quiet" onClick={() => setDeleting(null)}>
                Cancel
              </Button>
              <Button
                variant="danger"
                onClick={async () => {
                  const gone = deleting;
                  setDeleting(null);
                  try {
                    await apiClient.deleteDecisionModel(gone.id);
                  } catch (error) {
                    setLine(errorText(error));
                  }
                  await load();
                }}
              >
                Delete
              </Button>
            </Actions>
          }
        >
          <p>Delete decision model &quot;{deleting.name}&quot;? Session routing stops using it.</p>
        </Dialog>
      ) : null}
      {editing ? (
        <Dialog
          title={editing.row ? `Edit ${editing.row.name}` : "Add decision model"}
          onClose={() => setEditing(null)}
          footer={
            <Actions>
              <Button variant="quiet" onClick={() => setEditing(null)}>
                Cancel
              </Button>
              <Button variant="primary" onClick={() => void save()}>
                Save
              </Button>
            </Actions>
          }
        >
          {problem !== null ? <p role="alert" className="usage-line usage-line--error">{problem}</p> : null}
          <TextField label="Name" value={editing.draft.name} onChange={(event) => set({ name: event.target.value })} />
          <TextField label="Model id" value={editing.draft.model} onChange={(event) => set({ model: event.target.value })} />
          <Select
            label="Type"
            value={editing.draft.adapter}
            onChange={(event) => {
              const to = adapters.find((adapter) => adapter.id === event.target.value);
              if (to) setEditing({ ...editing, draft: switchAdapter(editing.draft, adapters.find((adapter) => adapter.id === editing.draft.adapter), to) });
            }}
          >
            {adapters.map((adapter) => (
              <option key={adapter.id} value={adapter.id}>
                {adapter.label}
              </option>
            ))}
          </Select>
          <Select label="Key from provider" value={editing.draft.provider_id} onChange={(event) => set({ provider_id: event.target.value })}>
            <option value="">None</option>
            {keyProviders.map((provider) => (
              <option key={provider.id} value={provider.id}>
                {provider.name}
                {provider.shared === true ? " (shared)" : ""}
              </option>
            ))}
          </Select>
          {isAdmin ? (
            <>
              <TextField label="Endpoint" value={editing.draft.endpoint} onChange={(event) => set({ endpoint: event.target.value })} />
              <TextField label="Continue at ≥" type="number" min={0.01} max={1} step={0.01} value={editing.draft.continue_min} onChange={(event) => set({ continue_min: event.target.value })} />
              <TextField
                label="New / switch at ≥"
                type="number"
                min={0.01}
                max={1}
                step={0.01}
                value={editing.draft.split_min}
                hint="Thresholds are this model's own: another model's 0.9 is a different level of sure. The defaults were measured for its type."
                onChange={(event) => set({ split_min: event.target.value })}
              />
            </>
          ) : null}
        </Dialog>
      ) : null}
    </section>
  );
}
