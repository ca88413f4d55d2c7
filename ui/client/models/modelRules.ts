// What the models tab decides, apart from drawing: how a typed provider becomes what is
// saved, how aliases line up for failover, which nodes are edge nodes, and the texts of
// ages, pairing codes and computers.

export interface Provider {
  id: string;
  name: string;
  base_url?: string;
  credential_name?: string;
  models: readonly string[];
  max_tokens?: number;
  priority?: number;
  is_default?: boolean;
  shared?: boolean;
  builtin?: boolean;
  editable?: boolean;
  thinking_dialect?: string;
  thinking_dialects?: Record<string, string>;
  thinking_dialects_effective?: Record<string, string>;
  thinking_dialect_guessed?: string;
  media?: Record<string, readonly string[]>;
  /** The inference node that serves this provider, when one does. */
  node_id?: string;
}

export const DIALECTS: readonly (readonly [string, string])[] = [
  ["", "Auto-detect"],
  ["zen", "zen — thinking block (OpenCode Zen, Anthropic-shaped)"],
  ["openai", "openai — reasoning_effort (OpenAI, most hosted gateways)"],
  ["ollama", 'ollama — reasoning_effort, with "none" for off'],
  ["llamacpp", "llamacpp — chat_template_kwargs (Qwen, gpt-oss)"],
  ["vllm", "vllm — chat_template_kwargs (vLLM, SGLang, Intel llm-scaler)"],
  ["qwen4", "qwen4 — chat_template_kwargs in Qwen4 effort words (intel-arc-inference-server)"],
  ["none", "none — this endpoint has no knob"],
];

export const MEDIA_KINDS = [
  ["image", "still pictures"],
  ["video", "moving pictures"],
] as const;

export const DEFAULT_MAX_TOKENS = 128000;
export const DEFAULT_PRIORITY = 100;

export class FormError extends Error {}

/** The comma-separated model names, trimmed, empty parts dropped, in their order. */
export function parseModelNames(text: string): string[] {
  return text
    .split(",")
    .map((name) => name.trim())
    .filter((name) => name !== "");
}

/** Only the entries of models still listed. */
export function keepListed<T>(byModel: Record<string, T> | undefined, models: readonly string[]): Record<string, T> {
  const kept: Record<string, T> = {};
  for (const model of models) if (byModel && Object.hasOwn(byModel, model)) kept[model] = byModel[model]!;
  return kept;
}

/** A count typed in a form: empty takes the default; anything but a whole number above 0 is refused. */
export function positiveWhole(typed: string, field: string, fallback: number): number {
  const text = typed.trim();
  if (text === "") return fallback;
  if (!/^\d+$/.test(text) || Number(text) < 1 || !Number.isSafeInteger(Number(text))) {
    throw new FormError(`${field} must be a whole number above 0`);
  }
  return Number(text);
}

export interface ProviderForm {
  name: string;
  base_url: string;
  credential_name: string;
  models: string;
  max_tokens: string;
  priority: string;
  thinking_dialect: string;
  thinking_dialects: Record<string, string>;
  media: Record<string, readonly string[]>;
  shared: boolean;
}

/** What a save sends: a new provider with its name and scope, an edit without them. */
export function providerBody(form: ProviderForm, creating: boolean, admin: boolean): Record<string, unknown> {
  if (creating && form.name.trim() === "") throw new FormError("Provider Name is required");
  if (form.base_url.trim() === "") throw new FormError("Base URL is required");
  const models = parseModelNames(form.models);
  if (models.length === 0) throw new FormError("Models (comma-separated) is required");
  const body: Record<string, unknown> = {
    base_url: form.base_url.trim(),
    credential_name: form.credential_name,
    models,
    max_tokens: positiveWhole(form.max_tokens, "Max Tokens", DEFAULT_MAX_TOKENS),
    priority: positiveWhole(form.priority, "Priority", DEFAULT_PRIORITY),
    thinking_dialect: form.thinking_dialect,
    thinking_dialects: keepListed(form.thinking_dialects, models),
    media: keepListed(form.media, models),
  };
  if (!creating) return body;
  return { name: form.name.trim(), ...body, ...(admin && form.shared ? { shared: true } : {}) };
}

export interface ThinkingSummary {
  text: string;
  guessed: boolean;
  tooltip: string;
}

/** The "think: …" summary of a provider row, with its tooltip. */
export function thinkingSummary(provider: Provider): ThinkingSummary {
  const effective = provider.thinking_dialects_effective ?? {};
  const byHand = provider.thinking_dialects ?? {};
  const own = provider.thinking_dialect ?? "";
  const models = provider.models.filter((model) => effective[model]);
  const guessedFor = (model: string) => !own && !byHand[model];
  if (models.length === 0) {
    const value = own || provider.thinking_dialect_guessed || "";
    const guessed = !own;
    return {
      text: `think: ${value || "auto"}`,
      guessed,
      tooltip: guessed ? "Thinking dialect, guessed from the base URL — set it by hand if this is wrong" : "Thinking dialect, set by hand",
    };
  }
  const values = new Set(models.map((model) => effective[model]));
  const tooltip = models.map((model) => `${model} → ${effective[model]}${guessedFor(model) ? " (guessed)" : ""}`).join("\n");
  const guessed = models.every(guessedFor);
  return { text: `think: ${values.size === 1 ? [...values][0] : "per model"}`, guessed, tooltip };
}

export function modelCount(count: number): string {
  return `${count} ${count === 1 ? "model" : "models"}`;
}

export interface Alias {
  canonical: string;
  provider_id: string;
  provider_model: string;
  shared?: boolean;
  editable?: boolean;
}

export interface AliasRow {
  alias: Alias;
  provider: Provider | undefined;
  /** Failover position among the online providers (1 first); null when its node is offline. */
  position: number | null;
}

export interface AliasGroup {
  canonical: string;
  rows: AliasRow[];
  federated: boolean;
}

/**
 * Aliases by canonical name in alphabetical order; within a name by priority (100 when
 * unknown), the default provider first, then provider id. Positions count only the
 * providers whose node is online, since the resolver skips the others.
 */
export function aliasGroups(aliases: readonly Alias[], providers: readonly Provider[], offline: (provider: Provider | undefined) => boolean): AliasGroup[] {
  const byName = new Map<string, Alias[]>();
  for (const alias of aliases) byName.set(alias.canonical, [...(byName.get(alias.canonical) ?? []), alias]);
  const providerOf = (id: string) => providers.find((provider) => provider.id === id);
  return [...byName.keys()]
    .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0))
    .map((canonical) => {
      const ordered = byName.get(canonical)!.slice().sort((a, b) => {
        const pa = providerOf(a.provider_id);
        const pb = providerOf(b.provider_id);
        return (
          (pa?.priority ?? DEFAULT_PRIORITY) - (pb?.priority ?? DEFAULT_PRIORITY) ||
          Number(pb?.is_default === true) - Number(pa?.is_default === true) ||
          (a.provider_id < b.provider_id ? -1 : a.provider_id > b.provider_id ? 1 : 0)
        );
      });
      let position = 0;
      const rows = ordered.map((alias) => {
        const provider = providerOf(alias.provider_id);
        return { alias, provider, position: offline(provider) ? null : ++position };
      });
      return { canonical, rows, federated: rows.length > 1 };
    });
}

export function aliasHeader(groups: readonly AliasGroup[]): string {
  const federated = groups.filter((group) => group.federated).length;
  const names = `${groups.length} ${groups.length === 1 ? "name" : "names"}`;
  return federated > 0 ? `${names} · ${federated} federated` : names;
}

/** The groups a filter keeps: by name, provider id or name, or provider model, ignoring case. */
export function filterAliasGroups(groups: readonly AliasGroup[], filter: string): AliasGroup[] {
  const needle = filter.trim().toLowerCase();
  if (needle === "") return [...groups];
  const hit = (value: string | undefined) => (value ?? "").toLowerCase().includes(needle);
  return groups.filter(
    (group) => hit(group.canonical) || group.rows.some((row) => hit(row.alias.provider_id) || hit(row.provider?.name) || hit(row.alias.provider_model)),
  );
}

/** What adding this alias will do to the name, when it already exists. */
export function aliasWarning(canonical: string, providerId: string, aliases: readonly Alias[], providers: readonly Provider[]): string | null {
  const name = canonical.trim();
  if (name === "" || providerId === "") return null;
  const same = aliases.filter((alias) => alias.canonical === name);
  const nameOf = (id: string) => providers.find((provider) => provider.id === id)?.name ?? id;
  if (same.some((alias) => alias.provider_id === providerId)) {
    return `${name} already points somewhere on ${nameOf(providerId)} — adding will replace that mapping.`;
  }
  if (same.length > 0) return `${name} exists on ${same.map((alias) => nameOf(alias.provider_id)).join(", ")} — this adds a failover target to it.`;
  return null;
}

export interface InferenceNode {
  id: string;
  name: string;
  kind?: string;
  base_url?: string;
  capabilities?: readonly string[];
  models?: readonly string[];
  online?: boolean;
  last_seen?: number | null;
  shared?: boolean;
  editable?: boolean;
}

/** A computer or surface lending itself as a node: its sharing follows the computer, not a switch. */
export function isEdgeNode(node: InferenceNode): boolean {
  return (
    node.kind === "edge" ||
    (node.base_url ?? "").startsWith("edge://") ||
    (node.capabilities ?? []).some((capability) => capability === "computer" || capability === "surface")
  );
}

/** "online", or how long ago the node was seen. */
export function nodeSeen(node: InferenceNode, nowSeconds: number): string {
  if (node.online) return "online";
  if (typeof node.last_seen !== "number") return "never";
  const age = Math.max(0, Math.floor(nowSeconds - node.last_seen));
  if (age < 60) return `seen ${age}s ago`;
  if (age < 3600) return `seen ${Math.floor(age / 60)}m ago`;
  return `seen ${Math.floor(age / 3600)}h ago`;
}

/** A countdown as minutes and two-digit seconds: 75 → "1:15". */
export function countdownText(seconds: number): string {
  const left = Math.max(0, Math.floor(seconds));
  return `${Math.floor(left / 60)}:${String(left % 60).padStart(2, "0")}`;
}

export function pairingNote(secondsLeft: number, grantsSession: boolean): string {
  const tail = grantsSession ? ", signs that machine in" : ". This deployment grants no session, so the code only pairs the machine";
  return `expires in ${countdownText(secondsLeft)} — single use${tail}`;
}

export interface EdgeComputer {
  id: string;
  name: string;
  capabilities?: readonly string[];
  connected?: boolean;
  available?: boolean;
  workspace?: { active?: boolean; name?: string } | null;
  signed_in?: boolean;
  has_key?: boolean;
}

export function computerState(computer: EdgeComputer): string {
  if (!computer.connected) return "offline";
  if (!computer.available) return "paused";
  const workspace = computer.workspace;
  if (workspace?.active) return `workspace: ${workspace.name || "active"}`;
  return "no active workspace";
}

/** The question asked before signing a computer out, by what it still holds. */
export function signOutQuestion(computer: EdgeComputer): string {
  if (computer.signed_in) {
    return `Sign ${computer.name} out of Ovra? Its credential is revoked: it can no longer open your conversations and the agent can no longer reach a folder on it. Pairing it again undoes this.`;
  }
  if (computer.has_key) return `Sign ${computer.name} out of Ovra? It holds a key it no longer uses, so revoking it is housekeeping.`;
  return `Forget ${computer.name}? Removing the row lets the machine pair again after a reinstall.`;
}
