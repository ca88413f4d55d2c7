import type { ExampleCall } from "./replyExamples";

// Example replies of people, prices, usage, providers, aliases, decision models, nodes and
// edge computers (see replyExamples.ts for the form).

const person = {
  id: "",
  email: "",
  display_name: "",
  role: "",
  disabled: false,
  email_verified: true,
  joined_via: null,
  provisioned: true,
  setup_error: "",
  is_primary: false,
  team_create_limit: null,
  team_create_limit_default: 3,
};
const pack = { id: "", name: "", blurb: "", monthly_price: 0, usage_allowance: 0, storage_bytes: 0, archived_at: null };
const modelPrice = {
  provider_id: "",
  provider_name: "",
  model: "",
  priced: true,
  input: null,
  output: null,
  cached_input: null,
  cache_write: null,
  markup_bp: null,
  events_30d: 0,
  estimated_share: 0,
  reported_vs_computed: null,
};
const servicePrice = { kind: "", service_id: "", name: "", priced: true, unit_price: null, markup_bp: null };
const period = { start: "", end: "", cost: 0, charged: 0, margin: 0, forgiven_overrun: 0 };
const spent = { events: 0, cost: 0, charged: 0 };
const provider = {
  id: "",
  name: "",
  base_url: "",
  credential_name: "",
  models: [""],
  max_tokens: 0,
  priority: 0,
  is_default: true,
  shared: true,
  builtin: true,
  editable: true,
  thinking_dialect: "",
  thinking_dialects: {},
  thinking_dialects_effective: {},
  thinking_dialect_guessed: "",
  media: {},
  "node_id?": "",
};
const alias = { canonical: "", provider_id: "", provider_model: "", shared: true, editable: true };
const decision = { id: "", name: "", provider_id: "", adapter: "", model: "", endpoint: "", continue_min: 0, split_min: 0, shared: true, editable: true };
const node = { id: "", name: "", kind: "", base_url: "", capabilities: [""], models: [""], online: true, last_seen: null, shared: true, editable: true };
const computer = { id: "", name: "", capabilities: [""], connected: true, available: true, workspace: { active: true, name: "" }, signed_in: true, has_key: true };
const rules = { rules: [null], idle_minutes: 0 };
const newProvider = { name: "Lab", base_url: "https://lab.example.org/v1", credential_name: "", models: ["m1"], max_tokens: 4096, priority: 10, thinking_dialect: "", thinking_dialects: {}, media: {} };

export const PEOPLE_EXAMPLES: Record<string, ExampleCall> = {
  listPeople: { method: "GET", path: "/admin/users", example: { users: [person] } },
  addPerson: {
    method: "POST",
    path: "/admin/users",
    body: { email: "dee@example.org", display_name: "Dee", password: "temporary pass" },
    status: 201,
    example: { ...person, linked_existing: false },
  },
  updatePerson: { method: "PATCH", path: "/admin/users/user-ben", body: { team_create_limit: 5 }, example: person },
  setPersonPassword: { method: "PUT", path: "/admin/users/user-ben/password", body: { password: "a new password" }, example: { ok: true } },
  retryPersonSetup: { method: "POST", path: "/admin/users/user-cleo/retry-setup", example: person },
  listSystemCredentials: { method: "GET", path: "/admin/credentials", example: { credentials: [{ name: "", service: "", used_by: [""] }] } },
  putSystemCredential: { method: "PUT", path: "/admin/credentials/cloud-shared", body: { value: "sk-new" }, example: { name: "" } },
  deleteSystemCredential: { method: "DELETE", path: "/admin/credentials/cloud-shared", status: 204, example: undefined },
  getUsagePrices: { method: "GET", path: "/usage/prices", example: { enabled: true, default_markup_bp: 0, models: [modelPrice], services: [servicePrice] } },
  putUsageModelPrice: {
    method: "PUT",
    path: "/usage/prices/models/provider-cloud/gpt-4.1",
    body: { input: 0, output: 1, cached_input: null, cache_write: null, markup_bp: null },
    example: modelPrice,
  },
  putUsageServicePrice: { method: "PUT", path: "/usage/prices/services/service-voice-tts", body: { unit_price: 15_000_000, markup_bp: null }, example: servicePrice },
  listUsagePackages: { method: "GET", path: "/usage/packages?archived=true", example: { packages: [pack] } },
  createUsagePackage: {
    method: "POST",
    path: "/usage/packages",
    body: { name: "Plus", blurb: "", monthly_price: 0, usage_allowance: 10_000_000, storage_bytes: 0 },
    status: 201,
    example: pack,
  },
  updateUsagePackage: { method: "PATCH", path: "/usage/packages/package-team", body: { usage_allowance: 30_000_000 }, example: pack },
  archiveUsagePackage: { method: "POST", path: "/usage/packages/package-starter/archive", example: pack },
  assignUsagePackage: { method: "PUT", path: "/usage/people/user-cleo/package", body: { package_id: "package-team" }, example: { package_id: "", period_start: "" } },
  grantUsage: { method: "POST", path: "/usage/people/user-ben/grants", body: { amount: 1, note: "" }, example: { granted: 0 } },
  getPersonUsagePeriods: {
    method: "GET",
    path: "/usage/people/user-ben/periods",
    example: {
      enabled: true,
      package: { id: "", name: "" },
      current: period,
      previous: [period],
      storage: { used_bytes: 0, cap_bytes: null },
      earlier_months: [{ start: "", cost: 0, charged: 0, margin: 0 }],
    },
  },
  getPersonUsageReport: {
    method: "GET",
    path: "/usage/people/user-ben/report",
    example: {
      enabled: true,
      from: "",
      to: "",
      cost: 0,
      charged: 0,
      margin: 0,
      unpriced_events: 0,
      estimate: { cost: 0, charged: 0 },
      by_model: [{ provider_name: "", model: "", kind: "", ...spent }],
      by_purpose: [{ purpose: "", ...spent }],
      by_trigger: [{ trigger: null, ...spent }],
    },
  },
  getMyUsage: {
    method: "GET",
    path: "/usage/me",
    example: {
      enabled: true,
      package: { name: "", blurb: "" },
      used_pct: null,
      resets_at: null,
      paused: false,
      paused_text: "",
      extra: "",
      storage: { used_bytes: 0, cap_bytes: null },
      storage_full_text: "",
      where_it_went: [{ label: "", pct: 0 }],
    },
  },

  listProviders: { method: "GET", path: "/providers", example: { providers: [provider] } },
  createProvider: { method: "POST", path: "/providers", body: newProvider, status: 201, example: provider },
  updateProvider: { method: "PATCH", path: "/providers/provider-local", body: { models: ["llama3:8b"], priority: 20 }, example: provider },
  deleteProvider: { method: "DELETE", path: "/providers/provider-attic", status: 204, example: undefined },
  setDefaultProvider: { method: "POST", path: "/providers/provider-local/default", example: provider },
  detectProviderDialect: { method: "POST", path: "/providers/provider-local/detect-dialect", body: { model: "llama3:8b" }, example: { dialect: null, confidence: "", reason: "" } },
  detectProviderMedia: {
    method: "POST",
    path: "/providers/provider-local/detect-media",
    body: {},
    example: { results: [{ model: "", image: { accepted: true, reason: "" }, video: { accepted: true, reason: "" } }] },
  },
  listAliases: { method: "GET", path: "/model-aliases", example: { aliases: [alias] } },
  createAlias: {
    method: "POST",
    path: "/model-aliases",
    body: { canonical: "smart", provider_id: "provider-cloud", provider_model: "gpt-4.1", shared: true },
    status: 201,
    example: alias,
  },
  deleteAlias: { method: "DELETE", path: "/model-aliases/fast/provider-attic?shared=true", status: 204, example: undefined },
  listNodes: { method: "GET", path: "/nodes", example: { nodes: [node] } },
  setNodeShared: { method: "PUT", path: "/nodes/node-attic/shared", body: { shared: true }, example: node },
  listDecisionModels: { method: "GET", path: "/decision-models", example: { models: [decision] } },
  listDecisionAdapters: {
    method: "GET",
    path: "/decision-models/adapters",
    example: { adapters: [{ id: "", label: "", default_endpoint: "", default_continue_min: 0, default_split_min: 0 }] },
  },
  createDecisionModel: {
    method: "POST",
    path: "/decision-models",
    body: { name: "Judge", adapter: "llm-judge", model: "gpt-4.1-mini", provider_id: "provider-cloud", continue_min: 0.7, split_min: 0.9 },
    status: 201,
    example: decision,
  },
  updateDecisionModel: { method: "PATCH", path: "/decision-models/router-small", body: { split_min: 0.85 }, example: decision },
  deleteDecisionModel: { method: "DELETE", path: "/decision-models/router-small", status: 204, example: undefined },
  listEdgeComputers: { method: "GET", path: "/edge/computers", example: { computers: [computer] } },
  createEdgePairingCode: { method: "POST", path: "/edge/pairing-codes", example: { code: "", expires_in: 0, grants_session: true } },
  signOutEdgeComputer: { method: "POST", path: "/edge/computers/computer-desk/sign-out", example: { revoked: 0 } },
  getVoiceRules: { method: "GET", path: "/edge/computers/computer-desk/voice-rules", example: rules },
  checkVoiceRules: { method: "POST", path: "/edge/computers/computer-desk/voice-rules/check", body: { rules: [{ who: "unknown", ignore: true }] }, example: { problems: [""] } },
  putVoiceRules: { method: "PUT", path: "/edge/computers/computer-desk/voice-rules", body: { rules: [{ who: "unknown", ignore: true }], idle_minutes: 15 }, example: rules },
};
