import type { ExampleCall } from "./replyExamples";

// Example replies of the agent and template operations (see replyExamples.ts for the form).

const when = { kind: "", at: "", days: null, cron: "" };
const heartbeat = { enabled: true, every_minutes: 1, "quiet_hours?": null, timezone: "", prompt: "" };
const savedAgent = {
  id: "",
  name: "",
  avatar: "",
  description: "",
  purpose: "",
  is_default: true,
  "system_prompt?": "",
  "models?": [{ model: "", "provider_id?": "", "thinking?": "" }],
  "thinking?": "",
  "execution_backend?": "",
  "outcome_turn_max_hops?": null,
  "git_name?": "",
  "git_email?": "",
  "voice_aliases?": [""],
  "cos_enabled?": true,
  "fast_brain?": [{ model: "", "provider_id?": "", "thinking?": "" }],
  "orchestrator_brain?": [{ model: "", "provider_id?": "", "thinking?": "" }],
  "provider_id?": "",
  "model?": "",
  always_skills: [{ name: "", state: "", from_template: true }],
  heartbeat: null,
  is_operator_home: true,
};
const routineItem = { id: "", title: "", prompt: "", enabled: true, when, runs_per_month: 1, paused_reason: "", time_override: true, template_at: "" };
const estimate = { runs: 1, own_key: true, metered: true, share_pct: null, biggest: null };
const setupEstimate = {
  ...estimate,
  routine: [{ title: "", when, runs_per_month: 1 }],
  keeps_watch: null,
};
const question = { key: "", label: "", kind: "", required: true, example: "", "choices?": [""] };
const author = { name: "", kind: "" };
const card = {
  slug: "",
  name: "",
  tagline: "",
  label: "",
  language: "",
  type: "",
  author,
  routine_lines: [{ when, what: "" }],
  needs: [{ key: "", label: "" }],
  price: null,
  estimate: setupEstimate,
};
const page = {
  ...card,
  version: 1,
  outcomes: [""],
  routine: [{ title: "", when, runs_per_month: 1 }],
  keeps_watch: null,
  docs: [{ title: "" }],
  skills: [{ title: "", description: "" }],
  needs: [{ key: "", label: "", kind: "", required: true, why: "" }],
  fillins: [question],
  preview: [{ from: "", text: "" }],
  agent_name: "",
};
const sshKey = { exists: true, public_key: "", fingerprint: "" };
const scout = "/agents/agent-scout";
const answers = { business_name: "Casa Luna", hours: { days: [0, 1], start: "09:00", end: "18:00" } };

export const AGENT_EXAMPLES: Record<string, ExampleCall> = {
  createAgent: { method: "POST", path: "/agents", body: { name: "Maya", heartbeat: { enabled: true, every_minutes: 20 } }, example: { ...savedAgent, heartbeat } },
  updateAgent: { method: "PATCH", path: "/agents/agent-forge", body: { name: "Forge", purpose: "Builds" }, example: savedAgent },
  deleteAgent: { method: "DELETE", path: "/agents/agent-forge?reassign_to=agent-ovra", example: { deleted: "", reassigned_to: "" } },
  getAgentTemplate: {
    method: "GET",
    path: `${scout}/template`,
    example: { linked: true, "template?": { slug: "", name: "", author, label: "", type: "" }, "version?": 1, "fillins?": [question], "values?": {}, "timezone?": "" },
  },
  updateTemplateFillins: { method: "PUT", path: `${scout}/template/fillins`, body: { values: { city: "León" }, timezone: "UTC" }, example: { warning_messages: [""] } },
  unlinkTemplate: { method: "POST", path: `${scout}/template/unlink`, example: { linked: true } },
  listAgentSkills: { method: "GET", path: `${scout}/skills`, example: [{ name: "", title: "", description: "", source: "", locked: true }] },
  listCanonicalModels: { method: "GET", path: "/model-aliases/canonicals", example: { canonicals: [{ canonical: "" }] } },
  getAgentSshKey: { method: "GET", path: `${scout}/ssh-key`, example: sshKey },
  generateAgentSshKey: { method: "POST", path: `${scout}/ssh-key`, example: sshKey },
  replaceAgentSshKey: { method: "POST", path: `${scout}/ssh-key/replace`, example: sshKey },
  getRoutine: {
    method: "GET",
    path: `${scout}/routine`,
    example: { template: [routineItem], yours: [routineItem], keeps_watch: null, estimate: { ...estimate, "routine?": [{ title: "", when, runs_per_month: 1 }], "keeps_watch?": null } },
  },
  addRoutine: { method: "POST", path: `${scout}/routine`, body: { title: "Standup", prompt: "Sum up", at: "09:00", days: [0] }, example: routineItem },
  patchRoutine: { method: "PATCH", path: `${scout}/routine/tpl-venues`, body: { enabled: false }, example: routineItem },
  deleteRoutine: { method: "DELETE", path: `${scout}/routine/tpl-venues`, status: 409, example: { detail: "" } },
  setKeepsWatch: { method: "PATCH", path: `${scout}/routine/keeps-watch`, body: { enabled: true }, example: { enabled: true } },
  listAgentDocs: { method: "GET", path: `${scout}/docs`, example: { template: [{ slug: "", title: "" }], yours: [{ slug: "", title: "" }] } },
  getAgentDoc: { method: "GET", path: `${scout}/docs/venues`, example: { title: "", content: "" } },
  createAgentDoc: { method: "POST", path: `${scout}/docs`, body: { title: "Prices", content: "Ten pesos." }, example: { slug: "", title: "" } },
  updateAgentDoc: { method: "PUT", path: `${scout}/docs/venues`, body: { content: "More." }, status: 403, example: { detail: "" } },
  deleteAgentDoc: { method: "DELETE", path: `${scout}/docs/venues`, status: 403, example: { detail: "" } },
  listTemplates: { method: "GET", path: "/templates", example: [card] },
  getTemplate: { method: "GET", path: "/templates/front-desk", example: page },
  estimateTemplate: { method: "POST", path: "/templates/front-desk/estimate", body: { values: answers, timezone: "UTC" }, example: setupEstimate },
  createFromTemplate: {
    method: "POST",
    path: "/agents/from-template",
    body: { template: "front-desk", fillins: answers, name: "Rosa", avatar: "", timezone: "UTC" },
    example: savedAgent,
  },
};
