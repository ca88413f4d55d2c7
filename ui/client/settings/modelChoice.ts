// A model choice is stored as two account fields (the provider's id and the model's
// name) and chosen in the dialog as one key, "provider:model".

export interface ModelChoice {
  providerId: string;
  model: string;
}

export function modelKey(providerId: unknown, model: unknown): string {
  const provider = typeof providerId === "string" ? providerId : "";
  const name = typeof model === "string" ? model : "";
  return provider === "" && name === "" ? "" : `${provider}:${name}`;
}

/** Splits at the first ":" only: a model's own name may hold more ("llama3:8b"). */
export function splitModelKey(key: string): ModelChoice {
  const cut = key.indexOf(":");
  if (key === "" || cut < 0) return { providerId: "", model: "" };
  return { providerId: key.slice(0, cut), model: key.slice(cut + 1) };
}

export interface ModelProvider {
  id: string;
  name: string;
  models: readonly string[];
  [field: string]: unknown;
}

export interface ModelOption {
  key: string;
  label: string;
}

export interface ModelOptionFilter {
  /** Only providers shared with everyone (the routing model). */
  sharedOnly?: boolean;
  /** Only models that can see pictures (the vision helper). */
  picturesOnly?: boolean;
}

const isBuiltIn = (provider: ModelProvider) => provider.built_in === true || provider.builtin === true;

function seesPictures(provider: ModelProvider, model: string): boolean {
  const media = provider.media;
  if (media === null || typeof media !== "object") return false;
  const list = (media as Record<string, unknown>)[model];
  return Array.isArray(list) && list.includes("image");
}

/** The models a picker offers, labelled by model, or "provider / model" when several providers offer models. */
export function modelOptions(providers: readonly ModelProvider[], filter: ModelOptionFilter = {}): ModelOption[] {
  const own = providers.filter((provider) => !isBuiltIn(provider) && (!filter.sharedOnly || provider.shared === true));
  const several = own.length > 1;
  return own.flatMap((provider) =>
    provider.models
      .filter((model) => !filter.picturesOnly || seesPictures(provider, model))
      .map((model) => ({ key: modelKey(provider.id, model), label: several ? `${provider.name} / ${model}` : model })),
  );
}
