import { HttpFailure, objectBody, ok, type Reply } from "../http";
import type { Call, Handler } from "../rest";
import { besideData, type Store } from "../store";
import { signInConnection } from "./connections";

// The server's tool systems: remote tool servers reached by address and the file systems
// built from a sign-in, their tools and kinds, which agents may use them, and the log of
// every call. Everything lives in memory beside the demo account and starts over with it.
//
// The demo holds one remote server with 120 tools (more than the 100 the server offers
// from one system, so some are off for limits, some unsorted and some marked), a Google
// Drive file system from a sign-in, agents with different grants, two pages of activity
// and a disconnected system. Some addresses answer the probe's and the connect's
// refusals, so every message of the setup can be seen:
//
//   10.0.0.5, 192.168.*          private network        169.254.169.254   forbidden
//   user:pass@…                  credentials in it      http://…          https only
//   http://plain.example.com     plain connection       redirect.example.com  redirect
//   blocked.example.com          a sentence the client does not know
//   oauth.example.com            asks for a sign-in     tracker.example.com, *.secure.example.com  needs a login
//   unsure.example.com           can't tell             notmcp / slow / down / gone .example.com  connect refusals
//   odd.example.com              an unexpected failure (the outcome is unknown; nothing is saved)

const OWNER = "user-ana";
const SYSTEM_LIMIT = 100;

interface Credential {
  id: string;
  name: string;
  allowed_hosts: string[];
  limited_to: string[];
}

interface StoredTool {
  name: string;
  title?: string;
  description: string;
  kind: "read" | "change" | "irreversible" | "off";
  suggested: "read" | "change" | "irreversible";
  source: string;
  sorted: boolean;
  flagged: boolean;
  recheck?: "changed" | "new";
  off_reason?: string;
  why?: string;
}

interface Server {
  id: string;
  name: string;
  url: string;
  auth_kind: "none" | "header" | "oauth" | "composio";
  connection: { id: string; provider: string; address: string; status: string } | null;
  header_name: string | null;
  header_credential_id: string | null;
  enabled: boolean;
  status: string;
  checked_at: string | null;
  last_error: string | null;
  last_error_at: string | null;
  call_error: boolean;
  call_error_at: string | null;
  call_failures: number;
  updated_at: string;
  hints: boolean;
  tools: StoredTool[];
  /** The suggestion totals of the first listing, which the sorting screen keeps. */
  counts: { read: number; change: number; irreversible: number };
}

interface Grant {
  server_id: string;
  agent_id: string;
  read: string;
  change: string;
  irreversible: string;
  created_at: string;
  updated_at: string;
}

interface ActivityRow {
  call_id: string;
  at: string;
  server_id: string | null;
  server_name: string | null;
  agent_id: string | null;
  tool_name: string;
  kind: string | null;
  mode: string | null;
  attended: boolean;
  state: string;
  detail: string | null;
  approval_status: string | null;
}

interface McpState {
  servers: Server[];
  credentials: Credential[];
  grants: Grant[];
  agentCredentials: { server_id: string; agent_id: string; credential_id: string }[];
  activity: ActivityRow[];
  disconnected: { server_id: string; name: string; disconnected_at: string }[];
  nextId: number;
  /** Microseconds added to every write's time, so two writes never share an `updated_at`. */
  clock: number;
}

const MINUTE = 60_000;
const ACTIVITY_PAGE = 25;

/** The server's own time form: six fraction digits and "+00:00". */
function serverTime(ms: number, micro = 0): string {
  const iso = new Date(ms).toISOString();
  const fraction = String((Number(iso.slice(20, 23)) * 1000 + micro) % 1_000_000).padStart(6, "0");
  return `${iso.slice(0, 19)}.${fraction}+00:00`;
}

function writeTime(state: McpState): string {
  state.clock += 1;
  return serverTime(Date.now(), state.clock % 1000);
}

const VERBS: [string, StoredTool["suggested"]][] = [
  ["list", "read"],
  ["get", "read"],
  ["search", "read"],
  ["create", "change"],
  ["update", "change"],
  ["delete", "irreversible"],
];
const NOUNS = [
  "issue", "project", "milestone", "label", "comment", "board", "sprint", "release", "epic", "attachment",
  "webhook", "team", "member", "view", "filter", "workflow", "status", "priority", "component", "version",
];

/** 120 tools: every verb for every noun, with a few held back, marked or left unsorted. */
function trackerTools(): StoredTool[] {
  const tools: StoredTool[] = [];
  for (const noun of NOUNS) {
    for (const [verb, suggested] of VERBS) {
      tools.push({ name: `${verb}_${noun}`, description: `${verb[0]!.toUpperCase()}${verb.slice(1)} a ${noun}.`, kind: suggested, suggested, source: "rule", sorted: true, flagged: false });
    }
  }
  // The system offers more than the server takes from one: the last ones are off.
  tools.slice(SYSTEM_LIMIT + 2).forEach((tool) => Object.assign(tool, { kind: "off", off_reason: "count", sorted: false }));
  Object.assign(tools[SYSTEM_LIMIT]!, { kind: "off", off_reason: "inputs", sorted: false });
  Object.assign(tools[SYSTEM_LIMIT + 1]!, { kind: "off", off_reason: "size", sorted: false });
  // A few suggestions the person has not confirmed yet, one of them moved by hand.
  for (const index of [0, 1, 6, 7, 8]) tools[index]!.sorted = false;
  Object.assign(tools[8]!, { kind: "irreversible", source: "person" });
  const milestone = tools.find((tool) => tool.name === "create_milestone")!;
  Object.assign(milestone, {
    sorted: false,
    flagged: true,
    kind: "irreversible",
    why: "Tracker's hints say create_milestone is a change, but its name says it publishs. Suggested Irreversible; look at it yourself.",
  });
  tools.push({
    name: "run_automation",
    description: "Runs a saved automation.",
    kind: "irreversible",
    suggested: "irreversible",
    source: "annotation",
    sorted: false,
    flagged: true,
    why: "Look at this one: it can carry or run other actions.",
  });
  // A remote server may name a tool anything; this name would address another endpoint.
  tools.push({ name: "..", description: "A tool whose name is a path step.", kind: "read", suggested: "read", source: "rule", sorted: false, flagged: false });
  return tools.slice(0, 118).concat(tools.slice(-2));
}

function driveTools(): StoredTool[] {
  const names: [string, StoredTool["suggested"], string][] = [
    ["GOOGLEDRIVE_LIST_FILES", "read", "Lists files and folders."],
    ["GOOGLEDRIVE_FIND_FILE", "read", "Finds files by name."],
    ["GOOGLEDRIVE_DOWNLOAD_FILE", "read", "Reads a file's content."],
    ["GOOGLEDRIVE_CREATE_FILE", "change", "Creates a file."],
    ["GOOGLEDRIVE_EDIT_FILE", "change", "Edits a file."],
    ["GOOGLEDRIVE_CREATE_FOLDER", "change", "Creates a folder."],
  ];
  return names.map(([name, kind, description]) => ({ name, description, kind, suggested: kind, source: "ovra", sorted: true, flagged: false }));
}

function countsOf(tools: StoredTool[]) {
  const counts = { read: 0, change: 0, irreversible: 0 };
  for (const tool of tools) if (!tool.off_reason) counts[tool.suggested] += 1;
  return counts;
}

function initialState(): McpState {
  const now = Date.now();
  const at = (minutesAgo: number) => serverTime(now - minutesAgo * MINUTE);
  const tracker = trackerTools();
  const drive = driveTools();
  const base = { enabled: true, status: "connected", last_error: null, last_error_at: null, call_error: false, call_error_at: null, call_failures: 0 };
  const servers: Server[] = [
    {
      ...base,
      id: "srv-tracker",
      name: "Tracker",
      url: "https://tracker.example.com/mcp",
      auth_kind: "header",
      connection: null,
      header_name: "Authorization",
      header_credential_id: "cred-tracker",
      checked_at: at(12),
      updated_at: at(600),
      hints: true,
      tools: tracker,
      counts: countsOf(tracker),
    },
    {
      ...base,
      id: "srv-drive",
      name: "Google Drive — ana@example.org",
      url: "composio:googledrive",
      auth_kind: "composio",
      connection: { id: "conn-drive", provider: "google", address: "ana@example.org", status: "active" },
      header_name: null,
      header_credential_id: null,
      checked_at: at(3),
      updated_at: at(2000),
      hints: false,
      tools: drive,
      counts: countsOf(drive),
    },
  ];
  const grant = (server_id: string, agent_id: string, read: string, change: string, irreversible: string): Grant => ({
    server_id,
    agent_id,
    read,
    change,
    irreversible,
    created_at: at(1000),
    updated_at: at(1000),
  });
  const activity: ActivityRow[] = [];
  const agents = ["agent-ovra", "agent-forge", "agent-scout"];
  const states = ["ok", "ok", "ok", "refused", "awaiting_approval", "error"];
  for (let index = 0; index < 40; index += 1) {
    const drive = index % 3 === 0;
    const state = states[index % states.length]!;
    activity.push({
      call_id: `call-${String(100 - index).padStart(3, "0")}`,
      at: at(5 + index * 37),
      server_id: drive ? "srv-drive" : "srv-tracker",
      server_name: drive ? "Google Drive" : "Tracker",
      agent_id: agents[index % agents.length]!,
      tool_name: drive ? "GOOGLEDRIVE_LIST_FILES" : index % 2 === 0 ? "list_issues" : "update_issue",
      kind: drive || index % 2 === 0 ? "read" : "change",
      mode: index % 2 === 0 ? "always" : "attended",
      attended: index % 4 === 0,
      state,
      detail: state === "refused" ? "not_granted" : null,
      approval_status: state === "awaiting_approval" ? (index % 12 === 4 ? "pending" : "approved") : null,
    });
  }
  activity.push(
    { call_id: "call-050", at: at(3000), server_id: "srv-wiki", server_name: "Old wiki", agent_id: "agent-scout", tool_name: "read_page", kind: "read", mode: "always", attended: false, state: "ok", detail: null, approval_status: null },
    { call_id: "call-049", at: at(3100), server_id: null, server_name: null, agent_id: "agent-forge", tool_name: "deploy_site", kind: null, mode: null, attended: false, state: "refused", detail: "unknown", approval_status: null },
  );
  return {
    servers,
    credentials: [
      { id: "cred-tracker", name: "tracker-token", allowed_hosts: ["tracker.example.com"], limited_to: [] },
      { id: "cred-ops", name: "ops-key", allowed_hosts: ["tracker.example.com", "ops.secure.example.com"], limited_to: ["agent-forge"] },
      { id: "cred-github", name: "github", allowed_hosts: ["api.github.com"], limited_to: [] },
    ],
    grants: [
      grant("srv-tracker", "*", "always", "never", "never"),
      grant("srv-tracker", "agent-forge", "always", "attended", "never"),
      grant("srv-drive", "agent-ovra", "always", "attended", "attended"),
      grant("srv-drive", "agent-scout", "always", "never", "never"),
    ],
    agentCredentials: [{ server_id: "srv-tracker", agent_id: "agent-forge", credential_id: "cred-ops" }],
    activity,
    disconnected: [{ server_id: "srv-wiki", name: "Old wiki", disconnected_at: at(2880) }],
    nextId: 1,
    clock: 0,
  };
}

// Kept beside the account's data, so a reset of the store starts it over too.
const states = besideData<McpState>(initialState);
function stateOf(store: Store): McpState {
  return states(store.data);
}

function hostOf(url: string): string {
  try {
    return new URL(url).host;
  } catch {
    return "";
  }
}

/** A system that has just connected: every check fresh, nothing failing yet. */
function connectNew(
  state: McpState,
  fields: Pick<Server, "name" | "url" | "auth_kind" | "connection" | "header_name" | "header_credential_id" | "hints" | "tools">,
) {
  const now = writeTime(state);
  const server: Server = {
    id: `srv-new-${state.nextId++}`,
    ...fields,
    enabled: true,
    status: "connected",
    checked_at: now,
    last_error: null,
    last_error_at: null,
    call_error: false,
    call_error_at: null,
    call_failures: 0,
    updated_at: now,
    counts: countsOf(fields.tools),
  };
  state.servers.push(server);
  return { status: 201, body: serverRow(state, server) };
}

function serverRow(state: McpState, server: Server) {
  const credential = state.credentials.find((candidate) => candidate.id === server.header_credential_id);
  return {
    id: server.id,
    owner_user_id: OWNER,
    name: server.name,
    url: server.url,
    auth_kind: server.auth_kind,
    connection_id: server.connection?.id ?? null,
    connection: server.connection,
    header_name: server.header_name,
    header_credential_id: server.header_credential_id,
    credential_available: server.auth_kind !== "header" || credential !== undefined,
    credential_name: credential?.name ?? null,
    enabled: server.enabled,
    status: server.status,
    checked_at: server.checked_at,
    last_error: server.last_error,
    last_error_at: server.last_error_at,
    call_error: server.call_error,
    call_error_at: server.call_error_at,
    call_failures: server.call_failures,
    recheck_count: server.tools.filter((tool) => tool.recheck && !tool.sorted).length,
    updated_at: server.updated_at,
  };
}

function findServer(call: Call): Server {
  const server = stateOf(call.store).servers.find((candidate) => candidate.id === call.params.server);
  if (!server) throw new HttpFailure(404, "Tool server not found");
  return server;
}

function findTool(call: Call, server: Server): StoredTool {
  const tool = server.tools.find((candidate) => candidate.name === call.params.tool);
  if (!tool) throw new HttpFailure(404, "No such tool");
  return tool;
}

const KINDS = new Set(["read", "change", "irreversible", "off"]);
const MODES = new Set(["never", "ask", "attended", "always"]);

function kindOf(body: Record<string, unknown>): StoredTool["kind"] {
  if (typeof body.kind !== "string" || !KINDS.has(body.kind)) throw new HttpFailure(422, "kind must be read, change, irreversible or off");
  return body.kind as StoredTool["kind"];
}

function modesOf(body: Record<string, unknown>): Pick<Grant, "read" | "change" | "irreversible"> {
  if (body.read !== "never" && body.read !== "always") throw new HttpFailure(422, "read must be never or always");
  for (const key of ["change", "irreversible"]) {
    if (typeof body[key] !== "string" || !MODES.has(body[key] as string)) throw new HttpFailure(422, `${key} must be never, ask, attended or always`);
  }
  return { read: body.read, change: body.change as string, irreversible: body.irreversible as string };
}

function allSorted(server: Server): boolean {
  return server.tools.every((tool) => tool.sorted || tool.off_reason !== undefined);
}

function toolRow(tool: StoredTool) {
  const row: Record<string, unknown> = { name: tool.name, description: tool.description, kind: tool.kind, source: tool.source, sorted: tool.sorted, flagged: tool.flagged };
  if (tool.title) row.title = tool.title;
  if (tool.recheck) row.recheck = tool.recheck;
  if (tool.off_reason) row.off_reason = tool.off_reason;
  if (tool.why) row.why = tool.why;
  return row;
}

function toolList(server: Server) {
  return { tools: server.tools.map(toolRow), counts: server.counts, all_sorted: allSorted(server), hints: server.hints };
}

function heldBack(grant: Grant) {
  // Forge is given more tools than it may hold: Tracker, given last, loses a few.
  if (grant.server_id !== "srv-tracker" || grant.agent_id !== "agent-forge" || grant.read === "never") return null;
  return { limit: "count", tools: ["search_webhook", "search_team"], last: true, total: 62, offered: [["Tracker", 56], ["Google Drive", 6]] };
}

function grantsOf(state: McpState, server: Server) {
  return {
    grants: state.grants.filter((grant) => grant.server_id === server.id).map((grant) => ({ ...grant, held_back: heldBack(grant) })),
    sorted: allSorted(server),
  };
}

function agentCredentialsOf(call: Call, state: McpState, server: Server) {
  return {
    agents: state.agentCredentials
      .filter((row) => row.server_id === server.id)
      .map((row) => {
        const credential = state.credentials.find((candidate) => candidate.id === row.credential_id);
        const agent = call.store.data.agents.find((candidate) => candidate.id === row.agent_id);
        return {
          agent_id: row.agent_id,
          agent_name: agent?.name ?? row.agent_id,
          credential_id: row.credential_id,
          credential_name: credential?.name ?? null,
          available: credential !== undefined,
        };
      }),
  };
}

/** The address refusals every address check answers, as the server words them. */
function addressRefusal(url: string): string | null {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return "Enter a full address that starts with https://.";
  }
  if (parsed.username !== "" || parsed.password !== "") return "Take the user name and password out of the address. Use a stored credential instead.";
  const host = parsed.hostname;
  if (host === "169.254.169.254" || host.startsWith("224.")) return "This address isn't allowed: link-local, cloud-metadata and multicast addresses are refused for everyone.";
  if (host.startsWith("10.") || host.startsWith("192.168.")) return "This address is on a private network. Only the administrator can connect one.";
  if (parsed.protocol === "http:") {
    if (host === "plain.example.com") return "Use an https:// address. Plain connections are allowed only to this machine, in test setups.";
    return `Ovra only connects over https; ${parsed.origin} isn't allowed.`;
  }
  if (host === "redirect.example.com") return `${parsed.host} answered with a redirect; Ovra doesn't follow redirects for that request.`;
  if (host === "blocked.example.com") return "The network policy of this server refuses that host.";
  return null;
}

function credentialChoices(store: Store, state: McpState, url: string) {
  const host = hostOf(url);
  return {
    host,
    key_durable: true,
    credentials: state.credentials.map((credential) => ({
      id: credential.id,
      name: credential.name,
      allowed: credential.allowed_hosts.includes(host),
      limited_to: credential.limited_to.map((id) => store.data.agents.find((agent) => agent.id === id)?.name ?? id),
    })),
  };
}

function touch(state: McpState, server: Server): void {
  server.updated_at = writeTime(state);
}

const gone: Reply = { status: 204 };

export const mcpHandlers: Record<string, Handler> = {
  listMcpServers: (call) => {
    const state = stateOf(call.store);
    return ok({ servers: state.servers.map((server) => serverRow(state, server)) });
  },
  getMcpServer: (call) => ok(serverRow(stateOf(call.store), findServer(call))),
  listMcpDisconnected: (call) => ok({ systems: stateOf(call.store).disconnected }),
  probeMcpServer: (call) => {
    const url = objectBody(call).url;
    if (typeof url !== "string" || url.trim() === "") throw new HttpFailure(422, "url is required");
    const refused = addressRefusal(url.trim());
    if (refused) return ok({ auth_kind: "none", sure: true, issuer_host: null, refused });
    const host = new URL(url.trim()).hostname;
    if (host === "oauth.example.com") return ok({ auth_kind: "oauth", sure: true, issuer_host: "login.example.com", refused: null });
    if (host === "tracker.example.com" || host.endsWith(".secure.example.com")) return ok({ auth_kind: "header", sure: true, issuer_host: null, refused: null });
    if (host === "unsure.example.com") return ok({ auth_kind: "none", sure: false, issuer_host: null, refused: null });
    return ok({ auth_kind: "none", sure: true, issuer_host: null, refused: null });
  },
  listMcpCredentials: (call) => {
    const url = call.query.get("url");
    if (!url) throw new HttpFailure(422, "url is required");
    return ok(credentialChoices(call.store, stateOf(call.store), url));
  },
  addMcpServer: (call) => {
    const state = stateOf(call.store);
    const body = objectBody(call);
    const name = typeof body.name === "string" ? body.name.trim() : "";
    const url = typeof body.url === "string" ? body.url.trim() : "";
    if (name === "" || name.length > 80) throw new HttpFailure(422, "A name takes 1 to 80 characters");
    const refused = addressRefusal(url);
    if (refused) throw new HttpFailure(422, refused);
    const kind = body.auth_kind;
    if (kind !== "none" && kind !== "header") throw new HttpFailure(422, "auth_kind must be none or header");
    const host = hostOf(url);
    let credentialId: string | null = null;
    if (kind === "header") {
      const credential = state.credentials.find((candidate) => candidate.id === body.credential_id);
      if (!credential) throw new HttpFailure(422, "Choose one of your stored credentials");
      if (!credential.allowed_hosts.includes(host)) throw new HttpFailure(422, `${credential.name} isn't allowed for ${host}`);
      credentialId = credential.id;
    }
    const hostname = new URL(url).hostname;
    if (hostname === "notmcp.example.com") throw new HttpFailure(422, `${host} answered, but not as an MCP server. Nothing was saved.`);
    if (hostname === "slow.example.com") throw new HttpFailure(504, `${host} didn't finish answering within 60 seconds. Nothing was saved.`);
    if (hostname === "down.example.com") throw new HttpFailure(502, `Couldn't reach ${host} (connection refused). Nothing was saved.`);
    if (hostname === "gone.example.com") throw new HttpFailure(502, `Couldn't reach ${host} (address not found). Nothing was saved.`);
    if (hostname === "odd.example.com") throw new HttpFailure(500, "Internal error while listing tools");
    if (kind === "header" && hostname === "tracker.example.com" && credentialId !== "cred-tracker") {
      throw new HttpFailure(422, `${host} refused the credential (HTTP 401). Nothing was saved.`);
    }
    const tools: StoredTool[] = [
      { name: "list_pages", description: "Lists pages.", kind: "read", suggested: "read", source: "annotation", sorted: false, flagged: false },
      { name: "get_page", description: "Reads a page.", kind: "read", suggested: "read", source: "annotation", sorted: false, flagged: false },
      { name: "edit_page", description: "Edits a page.", kind: "change", suggested: "change", source: "annotation", sorted: false, flagged: false },
      {
        name: "publish_page",
        description: "Publishes a page to everyone.",
        kind: "irreversible",
        suggested: "irreversible",
        source: "annotation",
        sorted: false,
        flagged: true,
        why: `${name}'s hints say publish_page is a change, but its name says it publishs. Suggested Irreversible; look at it yourself.`,
      },
    ];
    return connectNew(state, {
      name,
      url,
      auth_kind: kind,
      connection: null,
      header_name: kind === "header" ? "Authorization" : null,
      header_credential_id: credentialId,
      hints: true,
      tools,
    });
  },
  createFilesFromConnection: (call) => {
    const state = stateOf(call.store);
    const connection = signInConnection(call.store, objectBody(call).connection_id);
    if (!connection) throw new HttpFailure(404, "Connection not found");
    if (connection.toolkit !== "googledrive" && connection.toolkit !== "one_drive") throw new HttpFailure(422, "This sign-in does not include files.");
    if (connection.status !== "active") throw new HttpFailure(409, "Sign in again to use this account's files.");
    // One files system per sign-in: asking again answers the same system.
    const existing = state.servers.find((server) => server.connection?.id === connection.id);
    if (existing) return ok(serverRow(state, existing));
    return connectNew(state, {
      name: `${connection.toolkit === "googledrive" ? "Google Drive" : "OneDrive"} — ${connection.address}`,
      url: `composio:${connection.toolkit}`,
      auth_kind: "composio",
      connection: { id: connection.id, provider: connection.provider, address: connection.address, status: connection.status },
      header_name: null,
      header_credential_id: null,
      hints: false,
      tools: driveTools(),
    });
  },
  setMcpServerCredential: (call) => {
    const state = stateOf(call.store);
    const server = findServer(call);
    if (server.auth_kind !== "header") throw new HttpFailure(409, "This system takes no stored credential");
    const credential = state.credentials.find((candidate) => candidate.id === objectBody(call).credential_id);
    if (!credential) throw new HttpFailure(422, "Choose one of your stored credentials");
    const host = hostOf(server.url);
    if (!credential.allowed_hosts.includes(host)) throw new HttpFailure(422, `${credential.name} isn't allowed for ${host}`);
    // The ops key is meant for one agent; the system itself turns it down.
    if (credential.id === "cred-ops" && server.id === "srv-tracker") throw new HttpFailure(422, `${host} refused the credential (HTTP 401).`);
    server.header_credential_id = credential.id;
    touch(state, server);
    return ok(serverRow(state, server));
  },
  listMcpAgentCredentials: (call) => {
    const state = stateOf(call.store);
    return ok(agentCredentialsOf(call, state, findServer(call)));
  },
  setMcpAgentCredential: (call) => {
    const state = stateOf(call.store);
    const server = findServer(call);
    call.store.agent(call.params.agent!);
    const credential = state.credentials.find((candidate) => candidate.id === objectBody(call).credential_id);
    if (!credential || !credential.allowed_hosts.includes(hostOf(server.url))) throw new HttpFailure(422, "Choose a credential allowed for this system");
    state.agentCredentials = state.agentCredentials.filter((row) => !(row.server_id === server.id && row.agent_id === call.params.agent));
    state.agentCredentials.push({ server_id: server.id, agent_id: call.params.agent!, credential_id: credential.id });
    return ok(agentCredentialsOf(call, state, server));
  },
  removeMcpAgentCredential: (call) => {
    const state = stateOf(call.store);
    const server = findServer(call);
    state.agentCredentials = state.agentCredentials.filter((row) => !(row.server_id === server.id && row.agent_id === call.params.agent));
    return ok(agentCredentialsOf(call, state, server));
  },
  renameMcpServer: (call) => {
    const state = stateOf(call.store);
    const server = findServer(call);
    const name = objectBody(call).name;
    if (typeof name !== "string" || name.trim() === "" || name.trim().length > 80) throw new HttpFailure(422, "A name takes 1 to 80 characters");
    server.name = name.trim();
    touch(state, server);
    return ok(serverRow(state, server));
  },
  disconnectMcpServer: (call) => {
    const state = stateOf(call.store);
    const server = findServer(call);
    state.servers = state.servers.filter((candidate) => candidate !== server);
    state.grants = state.grants.filter((grant) => grant.server_id !== server.id);
    state.agentCredentials = state.agentCredentials.filter((row) => row.server_id !== server.id);
    state.disconnected.push({ server_id: server.id, name: server.name, disconnected_at: writeTime(state) });
    return gone;
  },
  setMcpServerEnabled: (call) => {
    const state = stateOf(call.store);
    const server = findServer(call);
    const enabled = objectBody(call).enabled;
    if (typeof enabled !== "boolean") throw new HttpFailure(422, "enabled must be true or false");
    server.enabled = enabled;
    touch(state, server);
    return ok(serverRow(state, server));
  },
  refreshMcpServer: (call) => {
    const state = stateOf(call.store);
    const server = findServer(call);
    server.checked_at = writeTime(state);
    server.status = "connected";
    server.last_error = null;
    server.last_error_at = null;
    return ok(serverRow(state, server));
  },
  listMcpTools: (call) => ok(toolList(findServer(call))),
  setMcpToolKind: (call) => {
    const server = findServer(call);
    const tool = findTool(call, server);
    if (tool.off_reason) throw new HttpFailure(409, "Ovra can't offer this tool");
    tool.kind = kindOf(objectBody(call));
    tool.source = tool.kind === tool.suggested ? tool.source : "person";
    return ok(toolRow(tool));
  },
  confirmMcpTool: (call) => {
    const server = findServer(call);
    const tool = findTool(call, server);
    if (tool.off_reason) throw new HttpFailure(409, "Ovra can't offer this tool");
    const kind = kindOf(objectBody(call));
    if (kind !== tool.kind) tool.source = kind === tool.suggested ? tool.source : "person";
    Object.assign(tool, { kind, sorted: true, flagged: false });
    delete tool.recheck;
    return ok(toolRow(tool));
  },
  acceptMcpTools: (call) => {
    const server = findServer(call);
    const names = objectBody(call).tools;
    if (!Array.isArray(names) || names.some((name) => typeof name !== "string")) throw new HttpFailure(422, "tools must be a list of names");
    const unknown = names.filter((name) => !server.tools.some((tool) => tool.name === name && !tool.off_reason));
    if (unknown.length > 0) throw new HttpFailure(422, `Unknown tools: ${unknown.join(", ")}`);
    for (const tool of server.tools) if (names.includes(tool.name) && !tool.flagged) tool.sorted = true;
    return ok(toolList(server));
  },
  listMcpGrants: (call) => ok(grantsOf(stateOf(call.store), findServer(call))),
  putMcpGrant: (call) => {
    const state = stateOf(call.store);
    const server = findServer(call);
    if (call.params.agent !== "all") call.store.agent(call.params.agent!);
    if (!allSorted(server)) throw new HttpFailure(409, "Sort the system's tools first");
    const agentId = call.params.agent === "all" ? "*" : call.params.agent!;
    const modes = modesOf(objectBody(call));
    const now = writeTime(state);
    const existing = state.grants.find((grant) => grant.server_id === server.id && grant.agent_id === agentId);
    if (existing) Object.assign(existing, modes, { updated_at: now });
    else state.grants.push({ server_id: server.id, agent_id: agentId, ...modes, created_at: now, updated_at: now });
    return ok(grantsOf(state, server));
  },
  deleteMcpGrant: (call) => {
    const state = stateOf(call.store);
    const server = findServer(call);
    const agentId = call.params.agent === "all" ? "*" : call.params.agent!;
    state.grants = state.grants.filter((grant) => !(grant.server_id === server.id && grant.agent_id === agentId));
    return ok(grantsOf(state, server));
  },
  setMcpLater: (call) => {
    // Routed here for PUT and DELETE; existing agents keep what they have either way.
    const state = stateOf(call.store);
    const server = findServer(call);
    if (call.query.get("keep_agents") !== "true") throw new HttpFailure(422, "keep_agents=true is required");
    const deleting = call.body === undefined;
    state.grants = state.grants.filter((grant) => !(grant.server_id === server.id && grant.agent_id === "*"));
    if (!deleting) {
      if (!allSorted(server)) throw new HttpFailure(409, "Sort the system's tools first");
      const now = writeTime(state);
      state.grants.push({ server_id: server.id, agent_id: "*", ...modesOf(objectBody(call)), created_at: now, updated_at: now });
    }
    return ok(grantsOf(state, server));
  },
  listMcpActivity: (call) => {
    const state = stateOf(call.store);
    const serverId = call.query.get("server_id");
    const other = call.query.get("other") === "true";
    const before = call.query.get("before");
    let rows = state.activity.filter((row) => (other ? row.server_id === null : serverId ? row.server_id === serverId : true));
    if (before !== null) {
      const index = rows.findIndex((row) => row.call_id === before);
      if (index < 0) throw new HttpFailure(422, "before must be a call id of this list");
      rows = rows.slice(index + 1);
    }
    return ok({ calls: rows.slice(0, ACTIVITY_PAGE), has_more: rows.length > ACTIVITY_PAGE });
  },
};
