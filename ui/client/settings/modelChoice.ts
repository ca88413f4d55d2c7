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
