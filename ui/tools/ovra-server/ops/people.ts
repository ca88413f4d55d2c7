import { HttpFailure, isPlainObject, objectBody, ok, text, type Reply } from "../http";
import type { Call, Handler } from "../rest";
import { besideData, type Store } from "../store";
import { accountValue } from "./settings";

// People, spending and the model plumbing an administrator tunes: the people who can sign
// in, prices, packages and usage, providers with their aliases, decision models,
// inference nodes, and the person's edge computers with their voice rules. All in memory
// beside the demo account, started over with it. Money is whole millionths of a dollar,
// markups basis points, storage bytes, exactly as on the wire.

const DAY = 86_400_000;
const GB = 1_000_000_000;

interface Person {
  id: string;
  email: string;
  display_name: string;
  role: "admin" | "member";
  disabled: boolean;
  email_verified: boolean;
  joined_via: { team_name: string } | null;
  provisioned: boolean;
  setup_error: string;
  is_primary: boolean;
  team_create_limit: number | null;
  team_create_limit_default: number;
  /** Kept so a reset can be told apart; never part of a reply. */
  password: string;
  package_id: string | null;
  period_start: string;
  granted: number;
  storage_used: number;
}

interface Package {
  id: string;
  name: string;
  blurb: string;
  monthly_price: number;
  usage_allowance: number;
  storage_bytes: number;
  archived_at: string | null;
}

interface Price {
  input: number | null;
  output: number | null;
  cached_input: number | null;
  cache_write: number | null;
  markup_bp: number | null;
}

interface Provider {
  id: string;
  name: string;
  base_url: string;
  credential_name: string;
  models: string[];
  max_tokens: number;
  priority: number;
  is_default: boolean;
  shared: boolean;
  builtin: boolean;
  editable: boolean;
  thinking_dialect: string;
  thinking_dialects: Record<string, string>;
  media: Record<string, string[]>;
  node_id: string | null;
}

interface Alias {
  canonical: string;
  provider_id: string;
  provider_model: string;
  shared: boolean;
}

interface DecisionModel {
  id: string;
  name: string;
  provider_id: string;
  adapter: string;
  model: string;
  endpoint: string;
  continue_min: number;
  split_min: number;
  shared: boolean;
}

interface InferenceNode {
  id: string;
  name: string;
  kind: string;
  base_url: string;
  capabilities: string[];
  models: string[];
  online: boolean;
  last_seen: number | null;
  shared: boolean;
}

interface Computer {
  id: string;
  name: string;
  capabilities: string[];
  connected: boolean;
  available: boolean;
  workspace: { active: boolean; name: string };
  signed_in: boolean;
  has_key: boolean;
  rules: unknown[];
  idle_minutes: number;
}

interface PeopleState {
  usageEnabled: boolean;
  people: Person[];
  packages: Package[];
  modelPrices: Record<string, Price>;
  servicePrices: Record<string, { unit_price: number | null; markup_bp: number | null }>;
  providers: Provider[];
  aliases: Alias[];
  decisionModels: DecisionModel[];
  nodes: InferenceNode[];
  computers: Computer[];
  systemKeys: { name: string; service: string }[];
  nextId: number;
}

const ADAPTERS = [
  { id: "classifier-http", label: "Classifier over HTTP", default_endpoint: "http://127.0.0.1:8600/classify", default_continue_min: 0.6, default_split_min: 0.8 },
  { id: "llm-judge", label: "Language model judge", default_endpoint: "", default_continue_min: 0.7, default_split_min: 0.9 },
];

const SERVICES = [
  { kind: "dictation", service_id: "service-voice-stt", name: "Ovra dictation" },
  { kind: "speech", service_id: "service-voice-tts", name: "Ovra speech" },
  { kind: "search", service_id: "service-searx", name: "My SearXNG" },
  { kind: "decision", service_id: "router-small", name: "Small router" },
];

function initialState(now: number): PeopleState {
  const monthStart = new Date(Date.UTC(new Date(now).getUTCFullYear(), new Date(now).getUTCMonth(), 1)).toISOString();
  const person = (fields: Partial<Person> & Pick<Person, "id" | "email" | "display_name">): Person => ({
    role: "member",
    disabled: false,
    email_verified: true,
    joined_via: null,
    provisioned: true,
    setup_error: "",
    is_primary: false,
    team_create_limit: null,
    team_create_limit_default: 3,
    password: "demo password",
    package_id: null,
    period_start: monthStart,
    granted: 0,
    storage_used: 0,
    ...fields,
  });
  const provider = (fields: Partial<Provider> & Pick<Provider, "id" | "name" | "models">): Provider => ({
    base_url: "",
    credential_name: "",
    max_tokens: 128000,
    priority: 100,
    is_default: false,
    shared: true,
    builtin: false,
    editable: true,
    thinking_dialect: "",
    thinking_dialects: {},
    media: {},
    node_id: null,
    ...fields,
  });
  return {
    usageEnabled: true,
    people: [
      person({ id: "user-ana", email: "ana@example.org", display_name: "Ana Rivera", role: "admin", is_primary: true, package_id: "package-team", period_start: new Date(now - 9 * DAY).toISOString(), storage_used: 1_250_000_000 }),
      person({ id: "user-ben", email: "ben@example.org", display_name: "Ben Okafor", package_id: "package-starter", period_start: new Date(now - 20 * DAY).toISOString(), storage_used: 120_000_000 }),
      person({ id: "user-cleo", email: "cleo@example.org", display_name: "Cleo Marsh", email_verified: false, joined_via: { team_name: "Studio" }, provisioned: false, setup_error: "The sign-in service did not answer" }),
    ],
    packages: [
      { id: "package-starter", name: "Starter", blurb: "For trying things out", monthly_price: 0, usage_allowance: 5_000_000, storage_bytes: 500_000_000, archived_at: null },
      { id: "package-team", name: "Team", blurb: "Everyday work", monthly_price: 20_000_000, usage_allowance: 25_000_000, storage_bytes: 5 * GB, archived_at: null },
      { id: "package-old", name: "Pilot", blurb: "", monthly_price: 0, usage_allowance: 1_000_000, storage_bytes: 0, archived_at: new Date(now - 60 * DAY).toISOString() },
    ],
    modelPrices: {
      "provider-cloud/gpt-4.1": { input: 2_000_000, output: 8_000_000, cached_input: 500_000, cache_write: null, markup_bp: null },
      "provider-cloud/gpt-4.1-mini": { input: 400_000, output: 1_600_000, cached_input: null, cache_write: null, markup_bp: 2500 },
    },
    servicePrices: { "service-voice-stt": { unit_price: 6_000, markup_bp: null } },
    providers: [
      provider({ id: "provider-cloud", name: "Cloud", base_url: "https://api.cloud.example/v1", credential_name: "cloud-shared", models: ["gpt-4.1", "gpt-4.1-mini"], priority: 50, is_default: true, thinking_dialect: "openai", media: { "gpt-4.1": ["image"] } }),
      provider({ id: "provider-local", name: "Local", base_url: "http://10.0.0.5:11434/v1", models: ["llama3:8b", "qwen2.5-vl"], node_id: "node-lab", thinking_dialects: { "qwen2.5-vl": "ollama" }, media: { "qwen2.5-vl": ["image"] } }),
      provider({ id: "provider-attic", name: "Attic", base_url: "http://10.0.0.9:8000/v1", models: ["llama3:8b"], node_id: "node-attic", priority: 80 }),
      provider({ id: "provider-built-in", name: "Ovra", models: ["ovra-default"], builtin: true, editable: false }),
    ],
    aliases: [
      { canonical: "fast", provider_id: "provider-cloud", provider_model: "gpt-4.1-mini", shared: true },
      { canonical: "fast", provider_id: "provider-attic", provider_model: "llama3:8b", shared: true },
      { canonical: "fast", provider_id: "provider-local", provider_model: "llama3:8b", shared: true },
      { canonical: "vision", provider_id: "provider-local", provider_model: "qwen2.5-vl", shared: true },
    ],
    decisionModels: [
      { id: "router-small", name: "Small router", provider_id: "provider-local", adapter: "classifier-http", model: "router-small", endpoint: "http://127.0.0.1:8600/classify", continue_min: 0.6, split_min: 0.8, shared: true },
    ],
    nodes: [
      { id: "node-lab", name: "Lab box", kind: "ollama", base_url: "http://10.0.0.5:11434", capabilities: ["llm"], models: ["llama3:8b", "qwen2.5-vl"], online: true, last_seen: Math.floor(now / 1000), shared: true },
      { id: "node-attic", name: "Attic box", kind: "vllm", base_url: "http://10.0.0.9:8000", capabilities: ["llm"], models: ["llama3:8b"], online: false, last_seen: Math.floor(now / 1000) - 2 * 3600, shared: false },
      { id: "node-desk", name: "Desk", kind: "edge", base_url: "edge://computer-desk", capabilities: ["computer"], models: [], online: true, last_seen: Math.floor(now / 1000), shared: false },
    ],
    computers: [
      {
        id: "computer-desk",
        name: "Desk",
        capabilities: ["terminal", "files", "voice"],
        connected: true,
        available: true,
        workspace: { active: true, name: "demo" },
        signed_in: true,
        has_key: true,
        rules: [
          { who: "profile-ana", answer: { agents: ["agent-ovra"], default: "agent-ovra", memory: "normal" } },
          { who: "unknown", ignore: true },
        ],
        idle_minutes: 10,
      },
    ],
    systemKeys: [{ name: "cloud-shared", service: "Cloud" }],
    nextId: 1,
  };
}

// Kept beside the account's data, so a reset of the store starts it over too.
const states = besideData<PeopleState>(() => initialState(Date.now()));
function stateOf(store: Store): PeopleState {
  return states(store.data);
}

/** The person with this id among those who can sign in, for the teams an administrator fills. */
export function personById(store: Store, id: string): { id: string; display_name: string; email: string } | undefined {
  const person = stateOf(store).people.find((candidate) => candidate.id === id);
  return person && { id: person.id, display_name: String(person.display_name ?? ""), email: String(person.email ?? "") };
}

/** The model names agents ask for: every alias's canonical name, each once, in order. */
export function aliasCanonicals(store: Store): string[] {
  return [...new Set(stateOf(store).aliases.map((alias) => alias.canonical))].sort();
}

/** The control surface's switch: usage accounting on or off on this server. */
export function setUsageEnabled(store: Store, enabled: boolean): void {
  stateOf(store).usageEnabled = enabled;
}

/** The control surface's switch: the demo person as an administrator or a member. */
export function setDemoRole(store: Store, role: "admin" | "member"): void {
  (store.data.user as { role?: string }).role = role;
  const me = stateOf(store).people.find((person) => person.id === store.data.user.id);
  if (me) me.role = role;
}

const gone: Reply = { status: 204 };
const optionalText = (body: Record<string, unknown>, key: string) => text(body, key, false);

function me(call: Call): Person | undefined {
  return stateOf(call.store).people.find((person) => person.id === call.store.data.user.id);
}

function isAdmin(call: Call): boolean {
  return (call.store.data.user as { role?: unknown }).role === "admin";
}

function requireAdmin(call: Call): void {
  if (!isAdmin(call)) throw new HttpFailure(403, "Only an administrator can do that");
}

function wholeAtLeast(value: unknown, name: string, least: number, most = Number.MAX_SAFE_INTEGER): number {
  if (typeof value !== "number" || !Number.isSafeInteger(value) || value < least || value > most) {
    throw new HttpFailure(422, `${name} must be a whole number from ${least}${most === Number.MAX_SAFE_INTEGER ? " up" : ` to ${most}`}`);
  }
  return value;
}

/** A price field: a whole non-negative amount, null to clear it, or absent to keep it. */
function priceField(body: Record<string, unknown>, key: string, kept: number | null): number | null {
  if (!(key in body)) return kept;
  if (body[key] === null) return null;
  return wholeAtLeast(body[key], key, 0);
}

function personRow({ password: _password, package_id: _package, period_start: _start, granted: _granted, storage_used: _storage, ...row }: Person) {
  return row;
}

function findPerson(call: Call): Person {
  const person = stateOf(call.store).people.find((candidate) => candidate.id === call.params.user);
  if (!person) throw new HttpFailure(404, "Person not found");
  return person;
}

function findPackage(state: PeopleState, id: unknown): Package {
  const found = state.packages.find((candidate) => candidate.id === id);
  if (!found) throw new HttpFailure(404, "Package not found");
  return found;
}

function requireUsage(call: Call): PeopleState | null {
  const state = stateOf(call.store);
  return state.usageEnabled ? state : null;
}

function packageOf(state: PeopleState, person: Person): Package | null {
  return state.packages.find((candidate) => candidate.id === person.package_id) ?? null;
}

/** What a person spent in the demo: a fixed share of their allowance, so the numbers are stable. */
function spending(person: Person, pack: Package | null) {
  const cost = person.id === "user-ana" ? 8_400_000 : person.id === "user-ben" ? 4_600_000 : 1_250_000;
  const charged = Math.round((cost * 11) / 10);
  const margin = charged - cost;
  return { cost, charged, margin, allowance: (pack?.usage_allowance ?? 0) + person.granted };
}

function periodEnd(start: string): string {
  const date = new Date(start);
  date.setUTCMonth(date.getUTCMonth() + 1);
  return date.toISOString();
}

function modelPriceRows(state: PeopleState) {
  return state.providers
    .filter((provider) => provider.shared && !provider.builtin)
    .flatMap((provider) =>
      provider.models.map((model) => {
        const price = state.modelPrices[`${provider.id}/${model}`];
        const priced = price !== undefined && price.input !== null && price.output !== null;
        return {
          provider_id: provider.id,
          provider_name: provider.name,
          model,
          priced,
          input: price?.input ?? null,
          output: price?.output ?? null,
          cached_input: price?.cached_input ?? null,
          cache_write: price?.cache_write ?? null,
          markup_bp: price?.markup_bp ?? null,
          events_30d: provider.id === "provider-cloud" ? 140 : 0,
          estimated_share: provider.id === "provider-cloud" ? 12 : 0,
          reported_vs_computed: model === "gpt-4.1" ? { provider_reported_cost: 3_100_000, computed_cost: 3_050_000 } : null,
        };
      }),
    );
}

function serviceRows(state: PeopleState) {
  return SERVICES.map((service) => {
    const price = state.servicePrices[service.service_id];
    return { ...service, priced: price?.unit_price !== undefined && price.unit_price !== null, unit_price: price?.unit_price ?? null, markup_bp: price?.markup_bp ?? null };
  });
}

function providerRow(provider: Provider) {
  const guessed = provider.base_url.includes("11434") ? "ollama" : provider.base_url.startsWith("https://") ? "openai" : "";
  const effective: Record<string, string> = {};
  for (const model of provider.models) {
    const dialect = provider.thinking_dialects[model] || provider.thinking_dialect || guessed;
    if (dialect) effective[model] = dialect;
  }
  const { node_id, ...row } = provider;
  return { ...row, ...(node_id ? { node_id } : {}), thinking_dialects_effective: effective, thinking_dialect_guessed: guessed };
}

function findProvider(call: Call, id = call.params.provider): Provider {
  const provider = stateOf(call.store).providers.find((candidate) => candidate.id === id);
  if (!provider) throw new HttpFailure(404, "Provider not found");
  return provider;
}

function editableProvider(call: Call): Provider {
  const provider = findProvider(call);
  if (provider.builtin || !provider.editable) throw new HttpFailure(403, "This provider cannot be changed");
  if (provider.shared) requireAdmin(call);
  return provider;
}

function modelNames(value: unknown): string[] {
  if (!Array.isArray(value) || value.some((name) => typeof name !== "string" || name.trim() === "")) throw new HttpFailure(422, "models must be a list of model names");
  if (value.length === 0) throw new HttpFailure(422, "A provider needs at least one model");
  return [...new Set((value as string[]).map((name) => name.trim()))];
}

const DIALECTS = ["", "zen", "openai", "ollama", "llamacpp", "vllm", "qwen4", "none"];

function providerFields(body: Record<string, unknown>, into: Provider): void {
  const url = optionalText(body, "base_url");
  if (url !== undefined) {
    if (!/^https?:\/\/[^\s/]+/.test(url.trim())) throw new HttpFailure(422, "The base URL must be an http or https address");
    into.base_url = url.trim();
  }
  if (body.models !== undefined) into.models = modelNames(body.models);
  const credential = optionalText(body, "credential_name");
  if (credential !== undefined) into.credential_name = credential;
  if (body.max_tokens !== undefined) into.max_tokens = wholeAtLeast(body.max_tokens, "max_tokens", 1);
  if (body.priority !== undefined) into.priority = wholeAtLeast(body.priority, "priority", 1);
  const dialect = optionalText(body, "thinking_dialect");
  if (dialect !== undefined) {
    if (!DIALECTS.includes(dialect)) throw new HttpFailure(422, `Unknown thinking dialect "${dialect}"`);
    into.thinking_dialect = dialect;
  }
  if (body.thinking_dialects !== undefined) {
    if (!isPlainObject(body.thinking_dialects)) throw new HttpFailure(422, "thinking_dialects must be an object");
    into.thinking_dialects = Object.fromEntries(Object.entries(body.thinking_dialects).filter(([model, value]) => into.models.includes(model) && typeof value === "string" && value !== "")) as Record<string, string>;
  }
  if (body.media !== undefined) {
    if (!isPlainObject(body.media)) throw new HttpFailure(422, "media must be an object");
    const media: Record<string, string[]> = {};
    for (const [model, kinds] of Object.entries(body.media)) {
      if (!Array.isArray(kinds) || kinds.some((kind) => kind !== "image" && kind !== "video")) throw new HttpFailure(422, 'media lists "image" and "video"');
      if (into.models.includes(model) && kinds.length > 0) media[model] = kinds as string[];
    }
    into.media = media;
  }
}

function findComputer(call: Call): Computer {
  const computer = stateOf(call.store).computers.find((candidate) => candidate.id === call.params.computer);
  if (!computer) throw new HttpFailure(404, "Computer not found");
  return computer;
}

function computerRow({ rules: _rules, idle_minutes: _idle, ...row }: Computer) {
  return row;
}

/** One problem per rule ("" when sound): the reasons a rule cannot be used. */
function ruleProblems(call: Call, rules: unknown[]): string[] {
  const known = new Set(call.store.data.agents.map((agent) => agent.id));
  const seen = new Set<string>();
  return rules.map((rule) => {
    if (!isPlainObject(rule)) return "is not a rule";
    if ("raw" in rule) return "could not be read";
    const who = rule.who;
    if (typeof who !== "string" || who === "") return "names nobody";
    if (seen.has(who)) return "repeats a voice an earlier rule already decides";
    seen.add(who);
    if (rule.ignore === true) return "";
    const answer = rule.answer;
    if (!isPlainObject(answer) || !Array.isArray(answer.agents) || answer.agents.length === 0) return "answers with no agent";
    if (answer.agents.some((agent) => typeof agent !== "string" || !known.has(agent))) return "names an agent that is gone";
    if (!answer.agents.includes(answer.default)) return "has a default agent that does not answer";
    if (!["normal", "off_record", "fresh"].includes(String(answer.memory))) return "has no memory mode";
    return "";
  });
}

function rulesOf(body: Record<string, unknown>): unknown[] {
  if (!Array.isArray(body.rules)) throw new HttpFailure(422, "rules must be a list");
  return body.rules;
}

export const peopleHandlers: Record<string, Handler> = {
  listPeople: (call) => {
    requireAdmin(call);
    return ok({ users: stateOf(call.store).people.map(personRow) });
  },
  addPerson: (call) => {
    requireAdmin(call);
    const state = stateOf(call.store);
    const body = objectBody(call);
    const email = (optionalText(body, "email") ?? "").trim().toLowerCase();
    const name = (optionalText(body, "display_name") ?? "").trim();
    const password = optionalText(body, "password") ?? "";
    if (!/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email)) throw new HttpFailure(422, "An email address is required");
    if (name === "") throw new HttpFailure(422, "A name is required");
    if (password.length < 8) throw new HttpFailure(422, "The temporary password needs at least 8 characters");
    if (state.people.some((person) => person.email === email)) throw new HttpFailure(409, `${email} can already sign in`);
    // Addresses of the shared sign-in service already have an account, which is linked as it is.
    const linked = email.endsWith("@sso.example.org");
    const person: Person = {
      id: `user-${state.nextId++}`,
      email,
      display_name: name,
      role: "member",
      disabled: false,
      email_verified: linked,
      joined_via: null,
      provisioned: true,
      setup_error: "",
      is_primary: false,
      team_create_limit: null,
      team_create_limit_default: 3,
      password,
      package_id: null,
      period_start: new Date().toISOString(),
      granted: 0,
      storage_used: 0,
    };
    state.people.push(person);
    return { status: 201, body: { ...personRow(person), linked_existing: linked } };
  },
  updatePerson: (call) => {
    requireAdmin(call);
    const person = findPerson(call);
    const self = me(call);
    const body = objectBody(call);
    const next = { ...person };
    const email = optionalText(body, "email");
    if (email !== undefined && email.trim().toLowerCase() !== person.email) {
      if (person.is_primary && person !== self) throw new HttpFailure(403, "Only the primary admin can change their own email.");
      if (!/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email.trim())) throw new HttpFailure(422, "An email address is required");
      next.email = email.trim().toLowerCase();
    }
    const name = optionalText(body, "display_name");
    if (name !== undefined) {
      if (name.trim() === "") throw new HttpFailure(422, "A name is required");
      next.display_name = name.trim();
    }
    if ("team_create_limit" in body) next.team_create_limit = body.team_create_limit === null ? null : wholeAtLeast(body.team_create_limit, "team_create_limit", 0, 100);
    if (body.disabled !== undefined) {
      if (typeof body.disabled !== "boolean") throw new HttpFailure(422, "disabled must be true or false");
      if (person === self) throw new HttpFailure(403, "You cannot disable yourself");
      if (person.is_primary) throw new HttpFailure(403, "The primary admin cannot be disabled");
      next.disabled = body.disabled;
    }
    Object.assign(person, next);
    return ok(personRow(person));
  },
  setPersonPassword: (call) => {
    requireAdmin(call);
    const person = findPerson(call);
    if (person.is_primary && person !== me(call)) throw new HttpFailure(403, "Only the primary admin can reset their own password");
    const password = optionalText(objectBody(call), "password") ?? "";
    if (password.length < 8) throw new HttpFailure(422, "The new password needs at least 8 characters");
    person.password = password;
    return ok({ ok: true });
  },
  retryPersonSetup: (call) => {
    requireAdmin(call);
    const person = findPerson(call);
    person.provisioned = true;
    person.setup_error = "";
    return ok(personRow(person));
  },
  listSystemCredentials: (call) => {
    requireAdmin(call);
    const state = stateOf(call.store);
    const users = (name: string) => state.providers.filter((provider) => provider.shared && provider.credential_name === name).map((provider) => provider.name);
    return ok({ credentials: state.systemKeys.map((key) => ({ ...key, used_by: users(key.name) })) });
  },
  putSystemCredential: (call) => {
    requireAdmin(call);
    const state = stateOf(call.store);
    const body = objectBody(call);
    if ((optionalText(body, "value") ?? "") === "") throw new HttpFailure(422, "A key needs a value");
    const name = call.params.name!;
    if (!state.systemKeys.some((key) => key.name === name)) state.systemKeys.push({ name, service: optionalText(body, "service") ?? "" });
    return ok({ name });
  },
  deleteSystemCredential: (call) => {
    requireAdmin(call);
    const state = stateOf(call.store);
    if (!state.systemKeys.some((key) => key.name === call.params.name)) throw new HttpFailure(404, "Key not found");
    state.systemKeys = state.systemKeys.filter((key) => key.name !== call.params.name);
    return gone;
  },

  getUsagePrices: (call) => {
    requireAdmin(call);
    const state = requireUsage(call);
    if (!state) return ok({ enabled: false });
    return ok({ enabled: true, default_markup_bp: Number(accountValue(call.store, "usage_default_markup_bp") ?? 0), models: modelPriceRows(state), services: serviceRows(state) });
  },
  putUsageModelPrice: (call) => {
    requireAdmin(call);
    const state = stateOf(call.store);
    const provider = findProvider(call);
    const model = call.params.model!;
    if (!provider.shared || provider.builtin || !provider.models.includes(model)) throw new HttpFailure(404, "No such shared model");
    const body = objectBody(call);
    const key = `${provider.id}/${model}`;
    const kept = state.modelPrices[key] ?? { input: null, output: null, cached_input: null, cache_write: null, markup_bp: null };
    const next: Price = {
      input: priceField(body, "input", kept.input),
      output: priceField(body, "output", kept.output),
      cached_input: priceField(body, "cached_input", kept.cached_input),
      cache_write: priceField(body, "cache_write", kept.cache_write),
      markup_bp: priceField(body, "markup_bp", kept.markup_bp),
    };
    if (next.input === null || next.output === null) throw new HttpFailure(422, "A price needs input and output");
    state.modelPrices[key] = next;
    return ok(modelPriceRows(state).find((row) => row.provider_id === provider.id && row.model === model));
  },
  putUsageServicePrice: (call) => {
    requireAdmin(call);
    const state = stateOf(call.store);
    const service = SERVICES.find((candidate) => candidate.service_id === call.params.service);
    if (!service) throw new HttpFailure(404, "Service not found");
    const body = objectBody(call);
    const kept = state.servicePrices[service.service_id] ?? { unit_price: null, markup_bp: null };
    const next = { unit_price: priceField(body, "unit_price", kept.unit_price), markup_bp: priceField(body, "markup_bp", kept.markup_bp) };
    if (next.unit_price === null) throw new HttpFailure(422, "A service price needs a price");
    state.servicePrices[service.service_id] = next;
    return ok(serviceRows(state).find((row) => row.service_id === service.service_id));
  },
  listUsagePackages: (call) => {
    const withArchived = call.query.get("archived") === "true";
    return ok({ packages: stateOf(call.store).packages.filter((pack) => withArchived || pack.archived_at === null) });
  },
  createUsagePackage: (call) => {
    requireAdmin(call);
    const state = stateOf(call.store);
    const body = objectBody(call);
    const name = (optionalText(body, "name") ?? "").trim();
    if (name === "") throw new HttpFailure(422, "Name is required");
    const pack: Package = {
      id: `package-${state.nextId++}`,
      name,
      blurb: (optionalText(body, "blurb") ?? "").trim(),
      monthly_price: wholeAtLeast(body.monthly_price ?? 0, "monthly_price", 0),
      usage_allowance: wholeAtLeast(body.usage_allowance, "usage_allowance", 0),
      storage_bytes: wholeAtLeast(body.storage_bytes ?? 0, "storage_bytes", 0),
      archived_at: null,
    };
    state.packages.push(pack);
    return { status: 201, body: pack };
  },
  updateUsagePackage: (call) => {
    requireAdmin(call);
    const pack = findPackage(stateOf(call.store), call.params.package);
    const body = objectBody(call);
    const next = { ...pack };
    const name = optionalText(body, "name");
    if (name !== undefined) {
      if (name.trim() === "") throw new HttpFailure(422, "Name is required");
      next.name = name.trim();
    }
    const blurb = optionalText(body, "blurb");
    if (blurb !== undefined) next.blurb = blurb.trim();
    for (const key of ["monthly_price", "usage_allowance", "storage_bytes"] as const) if (body[key] !== undefined) next[key] = wholeAtLeast(body[key], key, 0);
    Object.assign(pack, next);
    return ok(pack);
  },
  archiveUsagePackage: (call) => {
    requireAdmin(call);
    const pack = findPackage(stateOf(call.store), call.params.package);
    pack.archived_at ??= new Date().toISOString();
    return ok(pack);
  },
  assignUsagePackage: (call) => {
    requireAdmin(call);
    const state = stateOf(call.store);
    const person = findPerson(call);
    const id = objectBody(call).package_id;
    const pack = findPackage(state, id);
    if (pack.archived_at !== null) throw new HttpFailure(422, "An archived package cannot be assigned");
    if (person.package_id === pack.id) throw new HttpFailure(409, "The person already has this package");
    person.package_id = pack.id;
    person.period_start = new Date().toISOString();
    return ok({ package_id: pack.id, period_start: person.period_start });
  },
  grantUsage: (call) => {
    requireAdmin(call);
    const person = findPerson(call);
    if (!person.package_id) throw new HttpFailure(422, "Only a person with a package can be granted usage");
    const body = objectBody(call);
    const amount = wholeAtLeast(body.amount, "amount", 1);
    person.granted += amount;
    return ok({ granted: person.granted });
  },
  getPersonUsagePeriods: (call) => {
    requireAdmin(call);
    const state = requireUsage(call);
    const person = findPerson(call);
    if (!state) return ok({ enabled: false });
    const pack = packageOf(state, person);
    const spent = spending(person, pack);
    const previousStart = new Date(new Date(person.period_start).getTime() - 30 * DAY).toISOString();
    const current = pack
      ? { start: person.period_start, end: periodEnd(person.period_start), cost: spent.cost, charged: spent.charged, margin: spent.margin, forgiven_overrun: 0 }
      : null;
    const previous = pack ? [{ start: previousStart, end: person.period_start, cost: 3_000_000, charged: 2_400_000, margin: -600_000, forgiven_overrun: 600_000 }] : [];
    const earlier = [{ start: new Date(new Date(previousStart).getTime() - 31 * DAY).toISOString(), cost: 900_000, charged: 990_000, margin: 90_000 }];
    return ok({
      enabled: true,
      package: pack ? { id: pack.id, name: pack.name } : null,
      current,
      previous,
      storage: { used_bytes: person.storage_used, cap_bytes: pack && pack.storage_bytes > 0 ? pack.storage_bytes : null },
      earlier_months: earlier,
    });
  },
  getPersonUsageReport: (call) => {
    requireAdmin(call);
    const state = requireUsage(call);
    const person = findPerson(call);
    if (!state) return ok({ enabled: false });
    const spent = spending(person, packageOf(state, person));
    const from = call.query.get("from") ?? person.period_start;
    const row = (fields: Record<string, unknown>, share: number) => ({ ...fields, events: Math.round(40 * share), cost: Math.round(spent.cost * share), charged: Math.round(spent.charged * share) });
    return ok({
      enabled: true,
      from,
      to: call.query.get("to") ?? periodEnd(from),
      cost: spent.cost,
      charged: spent.charged,
      margin: spent.margin,
      unpriced_events: 3,
      estimate: { cost: 150_000, charged: 165_000 },
      by_model: [row({ provider_name: "Cloud", model: "gpt-4.1", kind: "chat" }, 0.75), row({ provider_name: "", model: "", kind: "dictation" }, 0.25)],
      by_purpose: [row({ purpose: "conversation" }, 0.9), row({ purpose: "title" }, 0.1)],
      by_trigger: [row({ trigger: "message" }, 0.8), row({ trigger: null }, 0.2)],
    });
  },
  getMyUsage: (call) => {
    const state = requireUsage(call);
    if (!state) return ok({ enabled: false });
    const person = me(call);
    const pack = person ? packageOf(state, person) : null;
    const spent = person ? spending(person, pack) : null;
    const used = pack && spent && spent.allowance > 0 ? Math.min(100, Math.floor((spent.cost * 100) / spent.allowance)) : null;
    return ok({
      enabled: true,
      package: pack ? { name: pack.name, blurb: pack.blurb } : null,
      used_pct: used,
      resets_at: person ? periodEnd(person.period_start) : null,
      paused: false,
      paused_text: "",
      extra: person && person.granted > 0 ? `$${(person.granted / 1e6).toString()} granted this period` : "",
      storage: { used_bytes: person?.storage_used ?? 0, cap_bytes: pack && pack.storage_bytes > 0 ? pack.storage_bytes : null },
      storage_full_text: "",
      where_it_went: pack ? [{ label: "Conversations", pct: 75 }, { label: "Dictation", pct: 25 }] : [],
    });
  },

  listProviders: (call) => {
    const state = stateOf(call.store);
    return ok({ providers: state.providers.filter((provider) => provider.shared || isAdmin(call) || provider.editable).map(providerRow) });
  },
  createProvider: (call) => {
    const state = stateOf(call.store);
    const body = objectBody(call);
    const name = (optionalText(body, "name") ?? "").trim();
    if (name === "") throw new HttpFailure(422, "A provider needs a name");
    if (state.providers.some((provider) => provider.name === name)) throw new HttpFailure(409, `A provider named "${name}" already exists`);
    const shared = body.shared === true;
    if (shared) requireAdmin(call);
    const provider: Provider = { id: `provider-${state.nextId++}`, name, base_url: "", credential_name: "", models: [], max_tokens: 128000, priority: 100, is_default: false, shared, builtin: false, editable: true, thinking_dialect: "", thinking_dialects: {}, media: {}, node_id: null };
    if (body.base_url === undefined || body.models === undefined) throw new HttpFailure(422, "A provider needs a base URL and models");
    providerFields(body, provider);
    state.providers.push(provider);
    return { status: 201, body: providerRow(provider) };
  },
  updateProvider: (call) => {
    const provider = editableProvider(call);
    const body = objectBody(call);
    if (body.name !== undefined && body.name !== provider.name) throw new HttpFailure(422, "A provider's name is fixed once created");
    const next = { ...provider };
    providerFields(body, next);
    Object.assign(provider, next);
    return ok(providerRow(provider));
  },
  deleteProvider: (call) => {
    const state = stateOf(call.store);
    const provider = editableProvider(call);
    state.providers = state.providers.filter((candidate) => candidate !== provider);
    state.aliases = state.aliases.filter((alias) => alias.provider_id !== provider.id);
    return gone;
  },
  setDefaultProvider: (call) => {
    requireAdmin(call);
    const provider = findProvider(call);
    if (!provider.shared || !provider.editable) throw new HttpFailure(422, "Only a shared provider can be the default");
    for (const candidate of stateOf(call.store).providers) candidate.is_default = candidate === provider;
    return ok(providerRow(provider));
  },
  detectProviderDialect: (call) => {
    const provider = findProvider(call);
    const model = optionalText(objectBody(call), "model") ?? "";
    if (!provider.models.includes(model)) throw new HttpFailure(422, `${provider.name} does not list ${model}`);
    if (provider.base_url.includes("11434")) return ok({ dialect: "ollama", confidence: "high", reason: "The endpoint answered as an Ollama server." });
    if (provider.base_url.startsWith("https://")) return ok({ dialect: "openai", confidence: "medium", reason: "reasoning_effort was accepted." });
    return ok({ dialect: null, confidence: "low", reason: "The endpoint ignored every thinking setting." });
  },
  detectProviderMedia: (call) => {
    const provider = findProvider(call);
    const model = optionalText(objectBody(call), "model");
    if (model !== undefined && !provider.models.includes(model)) throw new HttpFailure(422, `${provider.name} does not list ${model}`);
    const results = (model === undefined ? provider.models : [model]).map((name) => {
      const sees = /vl|vision|4\.1$/.test(name);
      return {
        model: name,
        image: { accepted: sees, reason: sees ? "described the test picture" : "refused the picture" },
        video: { accepted: false, reason: "refused the clip" },
      };
    });
    return ok({ results });
  },

  listAliases: (call) => ok({ aliases: stateOf(call.store).aliases.map((alias) => ({ ...alias, editable: !alias.shared || isAdmin(call) })) }),
  createAlias: (call) => {
    const state = stateOf(call.store);
    const body = objectBody(call);
    const canonical = (optionalText(body, "canonical") ?? "").trim();
    if (canonical === "") throw new HttpFailure(422, "An alias needs a name");
    const provider = findProvider(call, optionalText(body, "provider_id") ?? "");
    if (provider.builtin) throw new HttpFailure(422, "A built-in provider takes no aliases");
    const model = optionalText(body, "provider_model") ?? "";
    if (!provider.models.includes(model)) throw new HttpFailure(422, `${provider.name} does not list ${model}`);
    const shared = body.shared === true;
    if (shared) {
      requireAdmin(call);
      if (!provider.shared) throw new HttpFailure(422, "A shared alias needs a shared provider");
    }
    state.aliases = state.aliases.filter((alias) => !(alias.canonical === canonical && alias.provider_id === provider.id && alias.shared === shared));
    const alias: Alias = { canonical, provider_id: provider.id, provider_model: model, shared };
    state.aliases.push(alias);
    return { status: 201, body: { ...alias, editable: true } };
  },
  deleteAlias: (call) => {
    const state = stateOf(call.store);
    const shared = call.query.get("shared") === "true";
    if (shared) requireAdmin(call);
    const match = (alias: Alias) => alias.canonical === call.params.canonical && alias.provider_id === call.params.provider && alias.shared === shared;
    if (!state.aliases.some(match)) throw new HttpFailure(404, "Alias not found");
    state.aliases = state.aliases.filter((alias) => !match(alias));
    return gone;
  },

  listNodes: (call) => ok({ nodes: stateOf(call.store).nodes.map((node) => ({ ...node, editable: isAdmin(call) })) }),
  setNodeShared: (call) => {
    requireAdmin(call);
    const node = stateOf(call.store).nodes.find((candidate) => candidate.id === call.params.node);
    if (!node) throw new HttpFailure(404, "Node not found");
    if (node.kind === "edge") throw new HttpFailure(422, "A computer's node follows the computer's own sharing");
    const shared = objectBody(call).shared;
    if (typeof shared !== "boolean") throw new HttpFailure(422, "shared must be true or false");
    node.shared = shared;
    return ok({ ...node, editable: true });
  },

  listDecisionModels: (call) => ok({ models: stateOf(call.store).decisionModels.map((model) => ({ ...model, editable: !model.shared || isAdmin(call) })) }),
  listDecisionAdapters: () => ok({ adapters: ADAPTERS }),
  createDecisionModel: (call) => {
    const state = stateOf(call.store);
    const model = decisionFields(call, objectBody(call), {
      id: `decision-${state.nextId++}`,
      name: "",
      provider_id: "",
      adapter: "",
      model: "",
      endpoint: "",
      continue_min: 0.7,
      split_min: 0.9,
      shared: false,
    });
    state.decisionModels.push(model);
    return { status: 201, body: { ...model, editable: true } };
  },
  updateDecisionModel: (call) => {
    const found = findDecision(call);
    Object.assign(found, decisionFields(call, objectBody(call), { ...found }));
    return ok({ ...found, editable: true });
  },
  deleteDecisionModel: (call) => {
    const state = stateOf(call.store);
    const found = findDecision(call);
    state.decisionModels = state.decisionModels.filter((candidate) => candidate !== found);
    return gone;
  },

  listEdgeComputers: (call) => ok({ computers: stateOf(call.store).computers.map(computerRow) }),
  createEdgePairingCode: () => ok({ code: `PAIR-${String(Math.floor(Math.random() * 1e6)).padStart(6, "0")}`, expires_in: 600, grants_session: true }),
  signOutEdgeComputer: (call) => {
    const state = stateOf(call.store);
    const computer = findComputer(call);
    state.computers = state.computers.filter((candidate) => candidate !== computer);
    return ok({ revoked: computer.has_key ? 1 : 0 });
  },
  getVoiceRules: (call) => {
    const computer = findComputer(call);
    return ok({ rules: computer.rules, idle_minutes: computer.idle_minutes });
  },
  checkVoiceRules: (call) => {
    findComputer(call);
    return ok({ problems: ruleProblems(call, rulesOf(objectBody(call))) });
  },
  putVoiceRules: (call) => {
    const computer = findComputer(call);
    const body = objectBody(call);
    const rules = rulesOf(body);
    const problem = ruleProblems(call, rules).findIndex((found) => found !== "" && found !== "could not be read");
    if (problem >= 0) throw new HttpFailure(422, `Rule ${problem + 1} ${ruleProblems(call, rules)[problem]}`);
    const idle = body.idle_minutes === undefined ? computer.idle_minutes : wholeAtLeast(body.idle_minutes, "idle_minutes", 1, 1440);
    computer.rules = rules;
    computer.idle_minutes = idle;
    return ok({ rules, idle_minutes: idle });
  },
};

function findDecision(call: Call): DecisionModel {
  const found = stateOf(call.store).decisionModels.find((candidate) => candidate.id === call.params.model);
  if (!found) throw new HttpFailure(404, "Decision model not found");
  if (found.shared) requireAdmin(call);
  return found;
}

function decisionFields(call: Call, body: Record<string, unknown>, into: DecisionModel): DecisionModel {
  const name = optionalText(body, "name");
  if (name !== undefined) into.name = name.trim();
  if (into.name === "") throw new HttpFailure(422, "A decision model needs a name");
  const model = optionalText(body, "model");
  if (model !== undefined) into.model = model.trim();
  const adapter = optionalText(body, "adapter");
  if (adapter !== undefined) {
    if (!ADAPTERS.some((candidate) => candidate.id === adapter)) throw new HttpFailure(422, "Unknown type");
    into.adapter = adapter;
  }
  if (into.adapter === "") throw new HttpFailure(422, "A decision model needs a type");
  const provider = optionalText(body, "provider_id");
  if (provider !== undefined && provider !== "") into.provider_id = findProvider(call, provider).id;
  const endpoint = optionalText(body, "endpoint");
  if (endpoint !== undefined) {
    requireAdmin(call);
    into.endpoint = endpoint.trim();
  }
  for (const key of ["continue_min", "split_min"] as const) {
    if (body[key] === undefined) continue;
    const value = body[key];
    if (typeof value !== "number" || !(value >= 0.01 && value <= 1)) throw new HttpFailure(422, `${key} must be from 0.01 to 1`);
    into[key] = value;
  }
  if (body.shared === true) {
    requireAdmin(call);
    into.shared = true;
  }
  return into;
}
