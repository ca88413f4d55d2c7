import type { ExampleCall } from "./replyExamples";

// Example replies of the settings dialog's operations (see replyExamples.ts for the form).

/** What the server answers to someone who may not do what they asked. */
const refusal = { detail: "Only an administrator can do that" };

/** Every account field the dialog reads, all text. */
export const accountSettings = Object.fromEntries(
  [
    "language",
    "instance_language",
    "voice_provider_id",
    "voice_model",
    "voice_en",
    "voice_es",
    "voice_speed",
    "prompt_capture_default",
    "prompt_capture_retention_days",
    "memory_extraction_provider_id",
    "memory_extraction_model",
    "title_generation_provider_id",
    "title_generation_model",
    "vision_helper_provider_id",
    "vision_helper_model",
    "session_routing_provider_id",
    "session_routing_model",
    "session_routing_decision_model",
    "stt_service",
    "tts_service",
    "search_service",
    "instance_stt_service",
    "instance_tts_service",
    "instance_search_service",
    "mission_control_org_chart",
    "mission_control_view",
    "usage_default_markup_bp",
    "decision_model",
  ].map((field) => [field, ""]),
);

// No value, secret or key field: what the vault holds is never read back.
const credential = { name: "", credential_type: "", service: "", metadata: {}, granted_agents: [""] };
const service = { id: "", name: "", kind: "", adapter: "", shared: true, url: "", options: {}, has_key: true };
const voice = { id: "", label: "" };
const profile = { id: "", name: "", computers: [""] };
const improvement = { id: "", type: "", status: "", week: "", title: "", target: "", rationale: "", decided_by: "", decided_at: "", commit: "" };

export const SETTINGS_EXAMPLES: Record<string, ExampleCall> = {
  listCredentials: { method: "GET", path: "/credentials", example: { credentials: [credential] } },
  storeCredential: {
    method: "POST",
    path: "/credentials",
    body: { name: "stripe", credential_type: "api_key", service: "", value: "sk_test_1", metadata: { allowed_hosts: ["api.stripe.com"] } },
    status: 201,
    example: credential,
  },
  updateCredentialMetadata: { method: "PATCH", path: "/credentials/github", body: { allowed_hosts: ["github.com"] }, example: credential },
  getCredentialGrants: { method: "GET", path: "/credentials/github/grants", example: { granted_agents: [""] } },
  setCredentialGrants: { method: "PUT", path: "/credentials/github/grants", body: { agent_ids: ["agent-ovra"] }, example: { granted_agents: [""] } },
  verifyCredential: { method: "POST", path: "/credentials/github/verify", example: { status: "ok" } },
  deleteCredential: { method: "DELETE", path: "/credentials/github", status: 204, example: undefined },
  // The shared provider keys are an administrator's, and the demo person is none; the
  // stand-in's own tests make the person one to read the keys themselves.
  listSystemCredentials: { method: "GET", path: "/admin/credentials", status: 403, example: refusal },
  getTTSVoices: { method: "GET", path: "/tts/voices", example: { en: [voice], es: [voice], defaults: { en: "", es: "" } } },
  listVoiceProfiles: { method: "GET", path: "/voice/profiles", example: { profiles: [profile] } },
  renameVoiceProfile: { method: "PATCH", path: "/voice/profiles/profile-ana", body: { name: " Ana R. " }, example: profile },
  deleteVoiceProfile: { method: "DELETE", path: "/voice/profiles/profile-ana", status: 204, example: undefined },
  listServiceAdapters: {
    method: "GET",
    path: "/services/adapters",
    example: { adapters: [{ id: "", kind: "", label: "", needs_key: false, default_url: "", options: [{ name: "", label: "", hint: "" }] }] },
  },
  listServices: { method: "GET", path: "/services", example: { services: [service] } },
  listServiceKeys: { method: "GET", path: "/services/keys?shared=false&adapter=brave-search", example: { keys: [{ name: "" }] } },
  createService: {
    method: "POST",
    path: "/services",
    body: { name: "Search", kind: "search", adapter: "brave-search", options: {}, key: "pasted" },
    status: 201,
    example: service,
  },
  updateService: { method: "PATCH", path: "/services/service-searx", body: { name: "Searx", options: { language: "" } }, example: service },
  deleteService: { method: "DELETE", path: "/services/service-searx", status: 204, example: undefined },
  listImprovements: { method: "GET", path: "/improvements", example: { proposals: [improvement] } },
  revertImprovement: { method: "POST", path: "/improvements/improvement-tram/revert", example: improvement },
};
