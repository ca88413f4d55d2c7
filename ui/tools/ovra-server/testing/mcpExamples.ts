import type { ExampleCall } from "./replyExamples";

// Example replies of the tool systems' operations (see replyExamples.ts for the form).

export const MCP_SERVER_EXAMPLE = {
  id: "",
  owner_user_id: "",
  name: "",
  url: "",
  auth_kind: "",
  connection_id: null,
  connection: null,
  header_name: null,
  header_credential_id: null,
  credential_available: true,
  credential_name: null,
  enabled: true,
  status: "",
  checked_at: null,
  last_error: null,
  last_error_at: null,
  call_error: false,
  call_error_at: null,
  call_failures: 0,
  recheck_count: 0,
  updated_at: "",
};
const server = MCP_SERVER_EXAMPLE;
const tool = { name: "", "title?": "", description: "", kind: "", source: "", sorted: true, flagged: true, "recheck?": "", "off_reason?": "", "why?": "" };
const tools = { tools: [tool], counts: { read: 0, change: 0, irreversible: 0 }, all_sorted: true, hints: true };
const grant = { server_id: "", agent_id: "", read: "", change: "", irreversible: "", created_at: "", updated_at: "", held_back: null };
const grants = { grants: [grant], sorted: true };
const agentCredentials = { agents: [{ agent_id: "", agent_name: "", credential_id: "", credential_name: null, available: true }] };
const call = {
  call_id: "",
  at: "",
  server_id: null,
  server_name: null,
  agent_id: null,
  tool_name: "",
  kind: null,
  mode: null,
  attended: true,
  state: "",
  detail: null,
  approval_status: null,
};
const modes = { read: "always", change: "never", irreversible: "never" };

export const MCP_EXAMPLES: Record<string, ExampleCall> = {
  listMcpServers: { method: "GET", path: "/mcp/servers", example: { servers: [server] } },
  getMcpServer: { method: "GET", path: "/mcp/servers/srv-drive", example: server },
  listMcpDisconnected: { method: "GET", path: "/mcp/disconnected", example: { systems: [{ server_id: "", name: "", disconnected_at: "" }] } },
  probeMcpServer: {
    method: "POST",
    path: "/mcp/probe",
    body: { url: "https://10.0.0.5/mcp" },
    example: { auth_kind: "", sure: true, issuer_host: null, refused: null },
  },
  listMcpCredentials: {
    method: "GET",
    path: "/mcp/credentials?url=https%3A%2F%2Ftracker.example.com%2Fmcp",
    example: { host: "", key_durable: true, credentials: [{ id: "", name: "", allowed: true, limited_to: [""] }] },
  },
  addMcpServer: {
    method: "POST",
    path: "/mcp/servers",
    body: { name: "Wiki", url: "https://wiki.example.com/mcp", auth_kind: "none", credential_id: null },
    status: 201,
    example: server,
  },
  setMcpServerCredential: { method: "PUT", path: "/mcp/servers/srv-tracker/credential", body: { credential_id: "cred-tracker" }, example: server },
  listMcpAgentCredentials: { method: "GET", path: "/mcp/servers/srv-tracker/agent-credentials", example: agentCredentials },
  setMcpAgentCredential: {
    method: "PUT",
    path: "/mcp/servers/srv-tracker/agent-credentials/agent-scout",
    body: { credential_id: "cred-tracker" },
    example: agentCredentials,
  },
  removeMcpAgentCredential: { method: "DELETE", path: "/mcp/servers/srv-tracker/agent-credentials/agent-forge", example: agentCredentials },
  renameMcpServer: { method: "PATCH", path: "/mcp/servers/srv-tracker", body: { name: "Issues" }, example: server },
  disconnectMcpServer: { method: "DELETE", path: "/mcp/servers/srv-drive", status: 204, example: undefined },
  setMcpServerEnabled: { method: "PUT", path: "/mcp/servers/srv-drive/enabled", body: { enabled: false }, example: server },
  refreshMcpServer: { method: "POST", path: "/mcp/servers/srv-drive/refresh", example: server },
  listMcpTools: { method: "GET", path: "/mcp/servers/srv-tracker/tools", example: tools },
  setMcpToolKind: { method: "PUT", path: "/mcp/servers/srv-tracker/tools/list_issue", body: { kind: "change" }, example: tool },
  confirmMcpTool: { method: "POST", path: "/mcp/servers/srv-tracker/tools/list_issue/confirm", body: { kind: "read" }, example: tool },
  acceptMcpTools: { method: "POST", path: "/mcp/servers/srv-tracker/tools/accept", body: { tools: ["list_issue"] }, example: tools },
  listMcpGrants: {
    method: "GET",
    path: "/mcp/servers/srv-tracker/grants",
    example: {
      grants: [{ ...grant, held_back: null }],
      sorted: true,
    },
  },
  putMcpGrant: { method: "PUT", path: "/mcp/servers/srv-drive/grants/agent-forge", body: modes, example: grants },
  deleteMcpGrant: { method: "DELETE", path: "/mcp/servers/srv-drive/grants/agent-scout", example: grants },
  setMcpLater: { method: "PUT", path: "/mcp/servers/srv-drive/grants/all?keep_agents=true", body: modes, example: grants },
  "setMcpLater DELETE": { method: "DELETE", path: "/mcp/servers/srv-drive/grants/all?keep_agents=true", example: grants },
  listMcpActivity: { method: "GET", path: "/mcp/activity?server_id=srv-tracker", example: { calls: [call], has_more: true } },
};
