// An agent's model priority list: reading it from outside input, moving, pinning and the
// choices the pickers offer. The agent editor and the team agent settings share it.
import { isPlainObject } from "../kit/isPlainObject";

export type Thinking = "" | "off" | "low" | "medium" | "high";
export const THINKING_VALUES: readonly Thinking[] = ["", "off", "low", "medium", "high"];

/** One entry: a model asked for by name, optionally pinned to a provider, with its own thinking. */
export interface ModelEntry {
  model: string;
  provider_id?: string;
  thinking?: Thinking;
}

export interface ModelProvider {
  id: string;
  name: string;
  models: readonly string[];
  is_default?: boolean;
}

/** The providers a model may be pinned to, from the providers' list; a provider without a name is named by its id. */
export function readProviderList(raw: unknown): ModelProvider[] {
  const list = isPlainObject(raw) && Array.isArray(raw.providers) ? raw.providers : [];
  return list.filter(isPlainObject).flatMap((provider) =>
    typeof provider.id === "string"
      ? [
          {
            id: provider.id,
            name: (typeof provider.name === "string" && provider.name) || provider.id,
            models: Array.isArray(provider.models) ? provider.models.filter((model): model is string => typeof model === "string") : [],
            is_default: provider.is_default === true,
          },
        ]
      : [],
  );
}

export function isThinking(value: unknown): value is Thinking {
  return typeof value === "string" && (THINKING_VALUES as readonly string[]).includes(value);
}

/** The entries of a model list from outside input; entries without a model are dropped. */
export function readModelList(raw: unknown): ModelEntry[] {
  if (!Array.isArray(raw)) return [];
  return raw.flatMap((entry): ModelEntry[] => {
    if (!isPlainObject(entry) || typeof entry.model !== "string") return [];
    const read: ModelEntry = { model: entry.model };
    if (typeof entry.provider_id === "string" && entry.provider_id !== "") read.provider_id = entry.provider_id;
    if (isThinking(entry.thinking) && entry.thinking !== "") read.thinking = entry.thinking;
    return [read];
  });
}

/** An agent's list; one with none but an older single provider and model shows that pair as one entry. */
export function agentModels(agent: Record<string, unknown>): ModelEntry[] {
  const list = readModelList(agent.models);
  if (list.length > 0) return list;
  const model = typeof agent.model === "string" ? agent.model : "";
  const provider = typeof agent.provider_id === "string" ? agent.provider_id : "";
  if (model === "" && provider === "") return [];
  return [provider ? { model, provider_id: provider } : { model }];
}

/** The list with the entry at `index` moved by `by` places (held inside the list). */
export function moveEntry<T>(list: readonly T[], index: number, by: number): T[] {
  const target = index + by;
  if (index < 0 || index >= list.length || target < 0 || target >= list.length) return [...list];
  const next = [...list];
  const [entry] = next.splice(index, 1);
  next.splice(target, 0, entry!);
  return next;
}

/** Canonical model names from the canonicals answer (names or objects naming one), each once. */
export function canonicalNames(raw: unknown): string[] {
  const list = isPlainObject(raw) && Array.isArray(raw.canonicals) ? raw.canonicals : Array.isArray(raw) ? raw : [];
  const names = list.flatMap((entry): string[] => {
    if (typeof entry === "string") return [entry];
    if (!isPlainObject(entry)) return [];
    const name = entry.canonical ?? entry.name;
    return typeof name === "string" && name !== "" ? [name] : [];
  });
  return [...new Set(names)];
}

export interface PinOption {
  /** "provider\u0000model", the selector's value. */
  value: string;
  label: string;
  provider_id: string;
  model: string;
}

/**
 * Every model of every provider for the pin selector: "Provider / model" when there are
 * several providers, the model alone otherwise; a provider without models is listed by
 * name with an empty model. The first is the default provider's first model.
 */
export function pinOptions(providers: readonly ModelProvider[]): { options: PinOption[]; preselected: string } {
  const several = providers.length > 1;
  const options = providers.flatMap((provider) => {
    const models = provider.models.length > 0 ? provider.models : [""];
    return models.map((model) => ({
      value: `${provider.id}\u0000${model}`,
      label: model === "" ? provider.name : several ? `${provider.name} / ${model}` : model,
      provider_id: provider.id,
      model,
    }));
  });
  const preferred = providers.find((provider) => provider.is_default) ?? providers[0];
  const preselected = preferred ? `${preferred.id}\u0000${preferred.models[0] ?? ""}` : "";
  return { options, preselected };
}

/** The list as the server takes it: entries without thinking carry none. */
export function modelListBody(list: readonly ModelEntry[]): ModelEntry[] {
  return list.map((entry) => {
    const body: ModelEntry = { model: entry.model };
    if (entry.provider_id) body.provider_id = entry.provider_id;
    if (entry.thinking) body.thinking = entry.thinking;
    return body;
  });
}
