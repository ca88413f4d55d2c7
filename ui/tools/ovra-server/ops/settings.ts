import { HttpFailure, isPlainObject, objectBody, ok, text, type Reply } from "../http";
import type { Call, Handler } from "../rest";
import { silentWav } from "../speech";
import { besideData, type Store } from "../store";

// What the settings dialog reads and writes: the account's settings, the person's
// credentials vault, speech voices and voice profiles, the services of each kind, the
// models behind background work and the skill reviewer's activity. Everything lives in
// memory beside the demo account and starts over with it.
//
// Secrets go in and never come out: a stored credential's value and a service's key are
// kept only to say that one is set. Providers, computers, usage and the shared provider
// keys are served beside people and prices (people.ts).

const LANGUAGES = ["en", "es"] as const;
const SERVICE_KINDS = ["stt", "tts", "search"] as const;
type ServiceKind = (typeof SERVICE_KINDS)[number];

const CREDENTIAL_TYPES = ["api_key", "bearer", "basic_auth", "token_login", "oauth2", "browser_login"];

interface Credential {
  name: string;
  credential_type: string;
  service: string;
  metadata: Record<string, unknown>;
  granted_agents: string[];
  /** Kept so the vault holds something; never part of a reply. */
  secret: string;
}

interface Service {
  id: string;
  name: string;
  kind: ServiceKind;
  adapter: string;
  shared: boolean;
  url: string;
  options: Record<string, string>;
  /** The name of the key it uses, or "" for a vendor without one; the key itself stays here. */
  key_name: string;
}

interface Adapter {
  id: string;
  kind: ServiceKind;
  label: string;
  needs_key: boolean;
  default_url: string;
  options: { name: string; label: string; hint: string }[];
}

interface Improvement {
  id: string;
  type: string;
  status: "applied" | "reverted";
  week: string;
  title: string;
  target: string;
  rationale: string;
  decided_by: string;
  decided_at: string;
  commit: string;
}

interface SettingsState {
  account: Record<string, string>;
  credentials: Credential[];
  voices: Record<(typeof LANGUAGES)[number], { id: string; label: string }[]>;
  voiceDefaults: Record<(typeof LANGUAGES)[number], string>;
  profiles: { id: string; name: string; computers: string[] }[];
  adapters: Adapter[];
  services: Service[];
  /** Keys the person (or, shared, everyone) has pasted for services, by name; values stay here. */
  serviceKeys: { name: string; adapter: string; shared: boolean; secret: string }[];
  improvements: Improvement[];
  nextId: number;
}

const ADAPTERS: Adapter[] = [
  { id: "whisper-http", kind: "stt", label: "Whisper server", needs_key: false, default_url: "http://localhost:9000", options: [{ name: "model", label: "Model", hint: "Which model the server loads (e.g. small.en)." }] },
  { id: "deepgram", kind: "stt", label: "Deepgram", needs_key: true, default_url: "https://api.deepgram.com", options: [] },
  { id: "ovra-voice-stt", kind: "stt", label: "Ovra Voice (dictation)", needs_key: false, default_url: "http://127.0.0.1:7801", options: [] },
  { id: "ovra-voice-tts", kind: "tts", label: "Ovra Voice (speech)", needs_key: false, default_url: "http://127.0.0.1:7802", options: [] },
  { id: "elevenlabs", kind: "tts", label: "ElevenLabs", needs_key: true, default_url: "https://api.elevenlabs.io", options: [] },
  { id: "searxng", kind: "search", label: "SearXNG", needs_key: false, default_url: "https://searx.example.org", options: [{ name: "language", label: "Language", hint: "Results language (e.g. en-GB; blank for any)." }] },
  { id: "brave-search", kind: "search", label: "Brave Search", needs_key: true, default_url: "https://api.search.brave.com", options: [] },
];

function initialState(): SettingsState {
  return {
    account: {
      // The live view's chart: Ovra leads, Scout and Forge report to it.
      mission_control_org_chart: JSON.stringify({
        v: 1,
        seats: { "agent-ovra": { reports_to: null, title: "Lead" }, "agent-scout": { reports_to: "agent-ovra", title: "Research" }, "agent-forge": { reports_to: "agent-ovra", title: "Builds" } },
      }),
      mission_control_view: "starmap",
      voice_provider_id: "",
      voice_model: "",
      voice_en: "",
      voice_es: "",
      voice_speed: "1.00",
      prompt_capture_default: "false",
      prompt_capture_retention_days: "30",
      memory_extraction_provider_id: "",
      memory_extraction_model: "",
      title_generation_provider_id: "",
      title_generation_model: "",
      vision_helper_provider_id: "",
      vision_helper_model: "",
      session_routing_provider_id: "",
      session_routing_model: "",
      session_routing_decision_model: "",
      stt_service: "",
      tts_service: "",
      search_service: "",
      instance_stt_service: "service-voice-stt",
      instance_tts_service: "service-voice-tts",
      instance_search_service: "",
      usage_default_markup_bp: "1000",
      decision_model: "",
    },
    credentials: [
      {
        name: "github",
        credential_type: "bearer",
        service: "GitHub",
        metadata: { allowed_hosts: ["api.github.com"] },
        granted_agents: ["agent-forge"],
        secret: "ghp_demo_not_a_real_token",
      },
    ],
    voices: {
      en: [
        { id: "en-aria", label: "Aria" },
        { id: "en-miles", label: "Miles" },
      ],
      es: [
        { id: "es-lucia", label: "Lucía" },
        { id: "es-mateo", label: "Mateo" },
      ],
    },
    voiceDefaults: { en: "en-aria", es: "es-lucia" },
    profiles: [{ id: "profile-ana", name: "Ana", computers: ["computer-desk", "computer-gone"] }],
    adapters: ADAPTERS,
    services: [
      { id: "service-voice-stt", name: "Ovra dictation", kind: "stt", adapter: "ovra-voice-stt", shared: true, url: "", options: {}, key_name: "" },
      { id: "service-voice-tts", name: "Ovra speech", kind: "tts", adapter: "ovra-voice-tts", shared: true, url: "", options: {}, key_name: "" },
      { id: "service-searx", name: "My SearXNG", kind: "search", adapter: "searxng", shared: false, url: "https://searx.example.org", options: { language: "en-GB" }, key_name: "" },
    ],
    serviceKeys: [{ name: "brave (personal)", adapter: "brave-search", shared: false, secret: "brave_demo_key" }],
    improvements: [
      {
        id: "improvement-tram",
        type: "edit_skill",
        status: "applied",
        week: "2026-W01",
        title: "Say when the last tram leaves",
        target: "lisbon-transit",
        rationale: "Two conversations asked for the last departure.",
        decided_by: "skill-reviewer",
        decided_at: "2026-01-02T09:30:00.000Z",
        commit: "4f1c2a9b7d3e5f60718293a4b5c6d7e8f9a0b1c2",
      },
      {
        id: "improvement-old",
        type: "new_skill",
        status: "reverted",
        week: "2025-W52",
        title: "Draft weekly summaries",
        target: "weekly-summary",
        rationale: "",
        decided_by: "",
        decided_at: "2025-12-22T18:00:00.000Z",
        commit: "",
      },
    ],
    nextId: 1,
  };
}

// Keyed by the account's data, so a reset of the store (new data) starts these over too.
const states = besideData<SettingsState>(initialState);
function stateOf(store: Store): SettingsState {
  return states(store.data);
}

const gone: Reply = { status: 204 };

const optionalText = (body: Record<string, unknown>, key: string) => text(body, key, false);

function isAdmin(call: Call): boolean {
  return (call.store.data.user as { role?: unknown }).role === "admin";
}

function requireAdmin(call: Call): void {
  if (!isAdmin(call)) throw new HttpFailure(403, "Only an administrator can do that");
}

/** One field of the account's settings as stored (text). */
export function accountValue(store: Store, key: string): string | undefined {
  return stateOf(store).account[key];
}

function accountSettings(call: Call): Record<string, string> {
  return { ...call.store.data.settings, ...stateOf(call.store).account };
}

/** The rule each writable account field follows; anything else is refused. */
function checkSetting(call: Call, key: string, value: unknown): string {
  const state = stateOf(call.store);
  if (key === "usage_default_markup_bp") {
    // The one number among the account's fields: basis points, as every amount of usage.
    requireAdmin(call);
    if (typeof value !== "number" || !Number.isSafeInteger(value) || value < 0 || value > 1_000_000) throw new HttpFailure(422, "usage_default_markup_bp must be whole basis points");
    return String(value);
  }
  if (typeof value !== "string") throw new HttpFailure(422, `${key} must be text`);
  if (key === "language" || key === "instance_language") {
    if (!(LANGUAGES as readonly string[]).includes(value)) throw new HttpFailure(422, `${key} must be "en" or "es"`);
    if (key === "instance_language") requireAdmin(call);
    return value;
  }
  if (key === "voice_en" || key === "voice_es") {
    const language = key.slice(6) as (typeof LANGUAGES)[number];
    if (value !== "" && !state.voices[language].some((voice) => voice.id === value)) throw new HttpFailure(422, `No ${language} voice "${value}"`);
    return value;
  }
  if (key === "voice_speed") {
    const speed = Number(value);
    if (!/^\d+(\.\d+)?$/.test(value) || speed < 0.5 || speed > 2) throw new HttpFailure(422, "voice_speed must be a number from 0.5 to 2");
    return speed.toFixed(2);
  }
  if (key === "prompt_capture_default") {
    if (value !== "true" && value !== "false") throw new HttpFailure(422, 'prompt_capture_default must be "true" or "false"');
    return value;
  }
  if (key === "mission_control_org_chart") {
    if (value.length > 64 * 1024) throw new HttpFailure(422, "mission_control_org_chart is too long");
    return value;
  }
  if (key === "mission_control_view") {
    if (value !== "org" && value !== "starmap") throw new HttpFailure(422, 'mission_control_view must be "org" or "starmap"');
    return value;
  }
  if (key === "prompt_capture_retention_days") {
    requireAdmin(call);
    if (!/^\d+$/.test(value) || Number(value) > 365) throw new HttpFailure(422, "prompt_capture_retention_days must be whole days from 0 to 365");
    return String(Number(value));
  }
  const kind = /^(instance_)?(stt|tts|search)_service$/.exec(key);
  if (kind) {
    if (kind[1]) requireAdmin(call);
    const service = state.services.find((candidate) => candidate.id === value);
    if (value !== "" && (!service || service.kind !== kind[2])) throw new HttpFailure(422, `No ${kind[2]} service "${value}"`);
    if (service && kind[1] && !service.shared) throw new HttpFailure(422, "The instance default must be a shared service");
    return value;
  }
  if (key === "decision_model") return value; // the person's own choice, "" for the instance default
  if (key in state.account) {
    // Model choices (provider id and model name, written in pairs) and the decision model:
    // the voice conversation model and background work are chosen for everyone.
    requireAdmin(call);
    return value;
  }
  throw new HttpFailure(422, `Unknown setting "${key}"`);
}

function credentialRow({ secret: _secret, ...row }: Credential) {
  return row;
}

function findCredential(call: Call): Credential {
  const credential = stateOf(call.store).credentials.find((candidate) => candidate.name === call.params.credential);
  if (!credential) throw new HttpFailure(404, "Credential not found");
  return credential;
}

function hostList(value: unknown): string[] {
  if (!Array.isArray(value) || value.some((host) => typeof host !== "string" || !/^[a-z0-9.-]+$/.test(host))) {
    throw new HttpFailure(422, "allowed_hosts must be a list of bare lower-case host names");
  }
  return value as string[];
}

function checkedMetadata(value: unknown): Record<string, unknown> {
  if (value === undefined) return {};
  if (!isPlainObject(value)) throw new HttpFailure(422, "metadata must be an object");
  if (value.allowed_hosts !== undefined) hostList(value.allowed_hosts);
  return { ...value };
}

/** The secret as the vault expects it for each type: a pair as "user:password", a browser login as JSON. */
function checkSecret(type: string, value: unknown, metadata: Record<string, unknown>): string {
  if (typeof value !== "string" || value === "") throw new HttpFailure(422, "A credential needs a value");
  if (type === "basic_auth" || type === "token_login") {
    const cut = value.indexOf(":");
    if (cut <= 0 || cut === value.length - 1) throw new HttpFailure(422, 'The value must be "user:password"');
  }
  if (type === "browser_login") {
    let login: unknown;
    try {
      login = JSON.parse(value);
    } catch {
      login = null;
    }
    if (!isPlainObject(login) || typeof login.username !== "string" || typeof login.password !== "string") {
      throw new HttpFailure(422, "A browser login's value must hold a username and a password");
    }
    if (typeof metadata.origin !== "string" || !/^https?:\/\/[^/]+$/.test(metadata.origin)) throw new HttpFailure(422, "A browser login needs its origin");
  }
  return value;
}

function agentIds(call: Call, value: unknown): string[] {
  if (!Array.isArray(value) || value.some((id) => typeof id !== "string")) throw new HttpFailure(422, "agent_ids must be a list of agent ids");
  for (const id of value as string[]) call.store.agent(id);
  return [...new Set(value as string[])];
}

function serviceRow({ key_name, ...service }: Service) {
  return { ...service, has_key: key_name !== "" };
}

function findService(call: Call): Service {
  const service = stateOf(call.store).services.find((candidate) => candidate.id === call.params.service);
  if (!service) throw new HttpFailure(404, "Service not found");
  if (service.shared && !isAdmin(call)) throw new HttpFailure(403, "Only an administrator can change a shared service");
  return service;
}

const PRIVATE_HOST = /^(localhost|.*\.local|.*\.internal|127\.\d+\.\d+\.\d+|10\.\d+\.\d+\.\d+|192\.168\.\d+\.\d+|172\.(1[6-9]|2\d|3[01])\.\d+\.\d+|169\.254\.\d+\.\d+|0\.0\.0\.0|\[[^\]]*\])$/i;

/** A service's address: http(s) only, and for someone who is not an administrator a public one. */
function checkAddress(call: Call, value: string): string {
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    throw new HttpFailure(422, "The address must be a full http or https address");
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") throw new HttpFailure(422, "The address must be a full http or https address");
  if (!isAdmin(call) && PRIVATE_HOST.test(url.hostname)) throw new HttpFailure(422, "Your own service must use a public address.");
  return value;
}

function options(adapter: Adapter, value: unknown): Record<string, string> {
  if (value === undefined) return {};
  if (!isPlainObject(value)) throw new HttpFailure(422, "options must be an object");
  const known = new Set(adapter.options.map((option) => option.name));
  const kept: Record<string, string> = {};
  for (const [name, given] of Object.entries(value)) {
    if (!known.has(name) || typeof given !== "string") throw new HttpFailure(422, `Unknown option "${name}" for ${adapter.label}`);
    if (given !== "") kept[name] = given;
  }
  return kept;
}

/** Applies the key fields of a service body: a pasted key is kept under a name of its own. */
function applyKey(call: Call, service: Service, adapter: Adapter, body: Record<string, unknown>, creating: boolean): void {
  const state = stateOf(call.store);
  const pasted = optionalText(body, "key");
  const named = optionalText(body, "key_name");
  if (!adapter.needs_key) {
    if (pasted !== undefined || named !== undefined) throw new HttpFailure(422, `${adapter.label} takes no key`);
    return;
  }
  if (pasted !== undefined && pasted !== "") {
    const name = `${service.name} key ${state.nextId++}`;
    state.serviceKeys.push({ name, adapter: adapter.id, shared: service.shared, secret: pasted });
    service.key_name = name;
  } else if (named !== undefined) {
    const key = state.serviceKeys.find((candidate) => candidate.name === named && candidate.adapter === adapter.id && candidate.shared === service.shared);
    if (!key) throw new HttpFailure(422, `No key "${named}" for ${adapter.label}`);
    service.key_name = key.name;
  } else if (creating) throw new HttpFailure(422, `${adapter.label} needs a key`);
}

function applyAddress(call: Call, service: Service, adapter: Adapter, body: Record<string, unknown>): void {
  const url = optionalText(body, "url");
  if (url === undefined) return;
  if (adapter.needs_key && !isAdmin(call)) throw new HttpFailure(422, `${adapter.label} runs at its own address`);
  service.url = url === "" ? "" : checkAddress(call, url.trim());
}

function findImprovement(call: Call): Improvement {
  const found = stateOf(call.store).improvements.find((candidate) => candidate.id === call.params.improvement);
  if (!found) throw new HttpFailure(404, "Improvement not found");
  return found;
}

export const settingsHandlers: Record<string, Handler> = {
  getSettings: (call) => ok(accountSettings(call)),
  updateSettings: (call) => {
    const body = objectBody(call);
    // Every field is checked before any is written, so a refused change leaves none behind.
    const checked = Object.entries(body).map(([key, value]) => [key, checkSetting(call, key, value)] as const);
    const state = stateOf(call.store);
    for (const [key, value] of checked) {
      if (key === "language" || key === "instance_language") call.store.data.settings = { ...call.store.data.settings, [key]: value };
      else state.account[key] = value;
    }
    return ok(accountSettings(call));
  },

  listCredentials: (call) => ok({ credentials: stateOf(call.store).credentials.map(credentialRow) }),
  storeCredential: (call) => {
    const state = stateOf(call.store);
    const body = objectBody(call);
    const name = optionalText(body, "name")?.trim() ?? "";
    if (name === "") throw new HttpFailure(422, "A credential needs a name");
    if (state.credentials.some((credential) => credential.name === name)) throw new HttpFailure(409, `A credential named "${name}" already exists`);
    const type = optionalText(body, "credential_type") ?? "api_key";
    if (!CREDENTIAL_TYPES.includes(type)) throw new HttpFailure(422, `Unknown credential type "${type}"`);
    const metadata = checkedMetadata(body.metadata);
    const secret = checkSecret(type, body.value, metadata);
    const credential: Credential = { name, credential_type: type, service: optionalText(body, "service")?.trim() ?? "", metadata, granted_agents: [], secret };
    state.credentials.push(credential);
    return { status: 201, body: credentialRow(credential) };
  },
  updateCredentialMetadata: (call) => {
    const credential = findCredential(call);
    credential.metadata = checkedMetadata(objectBody(call));
    return ok(credentialRow(credential));
  },
  getCredentialGrants: (call) => ok({ granted_agents: findCredential(call).granted_agents }),
  setCredentialGrants: (call) => {
    const credential = findCredential(call);
    credential.granted_agents = agentIds(call, objectBody(call).agent_ids);
    return ok({ granted_agents: credential.granted_agents });
  },
  verifyCredential: (call) => ok({ status: findCredential(call).credential_type === "oauth2" ? "unverified" : "ok" }),
  deleteCredential: (call) => {
    const credential = findCredential(call);
    const state = stateOf(call.store);
    state.credentials = state.credentials.filter((candidate) => candidate !== credential);
    return gone;
  },

  getTTSVoices: (call) => {
    const state = stateOf(call.store);
    return ok({ ...state.voices, defaults: state.voiceDefaults });
  },
  previewVoice: (call) => {
    const state = stateOf(call.store);
    const body = objectBody(call);
    const language = body.language;
    if (language !== "en" && language !== "es") throw new HttpFailure(422, 'language must be "en" or "es"');
    const speaker = optionalText(body, "speaker") ?? "";
    if (speaker !== "" && !state.voices[language].some((voice) => voice.id === speaker)) throw new HttpFailure(422, `No ${language} voice "${speaker}"`);
    if (body.speed !== undefined && (typeof body.speed !== "number" || body.speed < 0.5 || body.speed > 2)) {
      throw new HttpFailure(422, "speed must be a number from 0.5 to 2");
    }
    // A quarter of a second of silence: enough for a player to start and end.
    return { status: 200, bytes: silentWav(4000), headers: { "Content-Type": "audio/wav" } };
  },

  listVoiceProfiles: (call) => ok({ profiles: stateOf(call.store).profiles }),
  renameVoiceProfile: (call) => {
    const profile = stateOf(call.store).profiles.find((candidate) => candidate.id === call.params.profile);
    if (!profile) throw new HttpFailure(404, "Voice profile not found");
    const name = (optionalText(objectBody(call), "name") ?? "").trim();
    if (name === "" || name.length > 40) throw new HttpFailure(422, "A name takes 1 to 40 characters");
    profile.name = name;
    return ok(profile);
  },
  deleteVoiceProfile: (call) => {
    const state = stateOf(call.store);
    if (!state.profiles.some((profile) => profile.id === call.params.profile)) throw new HttpFailure(404, "Voice profile not found");
    state.profiles = state.profiles.filter((profile) => profile.id !== call.params.profile);
    return gone;
  },

  listServiceAdapters: (call) => ok({ adapters: stateOf(call.store).adapters }),
  listServices: (call) => ok({ services: stateOf(call.store).services.map(serviceRow) }),
  listServiceKeys: (call) => {
    const shared = call.query.get("shared") === "true";
    const adapter = call.query.get("adapter") ?? "";
    if (shared && !isAdmin(call)) throw new HttpFailure(403, "Only an administrator can see shared keys");
    const keys = stateOf(call.store).serviceKeys.filter((key) => key.shared === shared && key.adapter === adapter);
    return ok({ keys: keys.map((key) => ({ name: key.name })) });
  },
  createService: (call) => {
    const state = stateOf(call.store);
    const body = objectBody(call);
    const name = optionalText(body, "name")?.trim() ?? "";
    if (name === "") throw new HttpFailure(422, "A service needs a name");
    const adapter = state.adapters.find((candidate) => candidate.id === body.adapter);
    if (!adapter) throw new HttpFailure(422, "Unknown vendor");
    if (body.kind !== undefined && body.kind !== adapter.kind) throw new HttpFailure(422, `${adapter.label} is not a ${String(body.kind)} vendor`);
    if (adapter.id.startsWith("ovra-voice-")) requireAdmin(call);
    const shared = body.shared === true;
    if (shared) requireAdmin(call);
    const service: Service = { id: `service-${state.nextId++}`, name, kind: adapter.kind, adapter: adapter.id, shared, url: "", options: options(adapter, body.options), key_name: "" };
    applyKey(call, service, adapter, body, true);
    applyAddress(call, service, adapter, body);
    state.services.push(service);
    return { status: 201, body: serviceRow(service) };
  },
  updateService: (call) => {
    const state = stateOf(call.store);
    const service = findService(call);
    const body = objectBody(call);
    if (body.adapter !== undefined && body.adapter !== service.adapter) throw new HttpFailure(422, "A service's vendor is fixed once created");
    if (body.shared !== undefined && body.shared !== service.shared) requireAdmin(call);
    const adapter = state.adapters.find((candidate) => candidate.id === service.adapter)!;
    const name = optionalText(body, "name");
    if (name !== undefined && name.trim() === "") throw new HttpFailure(422, "A service needs a name");
    // Checked on a copy, so a refused part of the change leaves the service as it was.
    const next: Service = { ...service, name: name?.trim() ?? service.name, shared: body.shared === true || (body.shared === undefined && service.shared) };
    if (body.options !== undefined) next.options = options(adapter, body.options);
    applyKey(call, next, adapter, body, false);
    applyAddress(call, next, adapter, body);
    Object.assign(service, next);
    return ok(serviceRow(service));
  },
  deleteService: (call) => {
    const state = stateOf(call.store);
    const service = findService(call);
    state.services = state.services.filter((candidate) => candidate !== service);
    // Whoever chose it falls back to the instance default.
    for (const [key, value] of Object.entries(state.account)) if (key.endsWith("_service") && value === service.id) state.account[key] = "";
    return gone;
  },


  listImprovements: (call) => ok({ proposals: stateOf(call.store).improvements }),
  revertImprovement: (call) => {
    const improvement = findImprovement(call);
    if (improvement.status === "reverted") throw new HttpFailure(409, "Already reverted");
    if (improvement.commit === "") throw new HttpFailure(409, "Nothing to revert: no commit was made");
    improvement.status = "reverted";
    return ok(improvement);
  },
};
