import type { ExampleCall } from "./replyExamples";

// Replies of the WhatsApp, chats, workflow and channel-editor operations, from the demo data.

const account = {
  account_id: "",
  label: "",
  mode: "",
  status: "",
  linked_number: null,
  owner_number: null,
  owner_verified: false,
  owner_paused: false,
  disabled_paused: false,
  agents: [{ agent_id: "", is_default: true }],
  approve_from_whatsapp: false,
  send_all_approvals: false,
  approvals_paused_until: null,
};
const access = { read: [{ effect: "allow", target: "", label: "" }], send: [{ effect: "allow", target: "", label: "" }], applied: true };
const line = "/whatsapp/accounts/wa-line";
const chats = "/chats/whatsapp/wa-line";

const step = { "name?": "", "provider_id?": "", "model?": "", prompt_template: "", "message_to_next?": "" };
const workflow = { id: "", name: "", description: "", enabled: true, trigger_type: "", trigger_config: {}, steps: [step] };
const run = {
  id: "",
  status: "",
  started_at: "",
  finished_at: null,
  error: null,
  step_runs: [{ id: "", step_order: 1, status: "", session_id: null, input: "", output: "", error: null }],
};
const channel = { id: "", name: "", description: "", members: [""] };
const newWorkflow = { name: "Weekly", description: "", trigger_type: "manual", trigger_config: {}, steps: [{ prompt_template: "Hi" }] };

export const WHATSAPP_EXAMPLES: Record<string, ExampleCall> = {
  "whatsapp.availability": {
    method: "GET",
    path: "/whatsapp/availability",
    example: { enabled: true, attachments_enabled: true, unconfined_on_install: 0, unconfined_agents: [{ agent_id: "", name: "" }], "unconfined_reason?": "" },
  },
  "whatsapp.listAccounts": { method: "GET", path: "/whatsapp/accounts", example: { accounts: [account] } },
  "whatsapp.createAccount": { method: "POST", path: "/whatsapp/accounts", body: { label: "Spare", mode: "dedicated" }, status: 201, example: account },
  "whatsapp.patchAccount": { method: "PATCH", path: line, body: { label: "Line" }, example: account },
  "whatsapp.deleteAccount": { method: "DELETE", path: line, example: { deleted: "" } },
  "whatsapp.pair": { method: "GET", path: "/whatsapp/accounts/wa-phone/pair", example: { status: "", qr: null } },
  "whatsapp.status": { method: "GET", path: `${line}/status`, example: { status: "", owner_verified: true, linked_number: null } },
  "whatsapp.startVerification": { method: "POST", path: `${line}/verify`, example: { code: "", expires_at: 0 } },
  "whatsapp.setAgents": { method: "PUT", path: `${line}/agents`, body: { agents: [{ agent_id: "agent-scout", is_default: true }] }, example: account },
  "whatsapp.setSwitches": { method: "PUT", path: `${line}/switches`, body: { owner_paused: true }, example: account },
  "chats.access": { method: "GET", path: "/chats/whatsapp/wa-desk/access", example: access },
  "chats.putAccess": { method: "PUT", path: `${chats}/access/read`, body: { entries: [{ effect: "allow", everyone: true }] }, example: access },
  "chats.groups": { method: "GET", path: `${chats}/groups`, example: [{ target: "", label: "" }] },
  "chats.lookup": { method: "POST", path: `${chats}/lookup`, body: { phone: "+52 55 1111 2222" }, example: { label: "", phone: "" } },
  "chats.chatsRead": { method: "GET", path: `${chats}/chats`, example: { chats: [{ chat_id: "", chat_name: "", last_ts: 0 }], retention_days: 30 } },
  "chats.forget": { method: "DELETE", path: `${chats}/chats/5215511112222%40s.whatsapp.net`, example: { kept: 0 } },
  "chats.setRetention": { method: "PUT", path: `${chats}/retention`, body: { days: 90 }, example: { retention_days: 90 } },

  listWorkflows: { method: "GET", path: "/workflows", example: { workflows: [workflow] } },
  getWorkflow: { method: "GET", path: "/workflows/workflow-digest", example: workflow },
  createWorkflow: { method: "POST", path: "/workflows", body: newWorkflow, status: 201, example: workflow },
  updateWorkflow: { method: "PUT", path: "/workflows/workflow-triage", body: newWorkflow, example: workflow },
  deleteWorkflow: { method: "DELETE", path: "/workflows/workflow-triage", example: { deleted: "" } },
  toggleWorkflow: { method: "PATCH", path: "/workflows/workflow-triage/enable", body: { enabled: true }, example: workflow },
  runWorkflow: { method: "POST", path: "/workflows/workflow-triage/run", example: { run_id: "", status: "" } },
  getWorkflowRuns: { method: "GET", path: "/workflows/workflow-digest/runs", example: { runs: [run] } },
  getChannel: { method: "GET", path: "/channels/channel-launch", example: channel },
  createChannel: { method: "POST", path: "/channels", body: { name: "IT", description: "" }, status: 201, example: channel },
  updateChannel: { method: "PATCH", path: "/channels/channel-launch", body: { description: "Spring" }, example: channel },
  archiveChannel: { method: "DELETE", path: "/channels/channel-launch", example: { archived: "" } },
  addChannelMember: { method: "POST", path: "/channels/channel-launch/members", body: { agent_id: "agent-forge" }, example: { members: [""] } },
  removeChannelMember: { method: "DELETE", path: "/channels/channel-launch/members/agent-scout", example: { members: [""] } },
};
