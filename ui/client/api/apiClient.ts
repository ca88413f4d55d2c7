import { p, withQuery, type PathParameter } from "./apiPath";
import { agentHeaders, setCurrentAgent, storedApiKey } from "./currentAgent";
import { ApiError } from "./errors";
import { apiFetch, apiMedia, apiRequest, apiUpload, downloadTo, speechError } from "./requestCore";
import { noteSignedInUser } from "./signInGeneration";
import { speechFrames } from "./speechFrames";
import { getTransport } from "./transport";

type Id = PathParameter;
type Body = Readonly<Record<string, unknown>>;
type Method = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";

/** One platform call: verb, path under "/api" (with its query) and JSON body. */
interface Call {
  method: Method;
  path: string;
  body?: unknown;
  cache?: RequestCache;
}

const get = (path: string): Call => ({ method: "GET", path });
const fresh = (path: string): Call => ({ method: "GET", path, cache: "no-store" });
const post = (path: string, body?: unknown): Call => ({ method: "POST", path, body });
const put = (path: string, body?: unknown): Call => ({ method: "PUT", path, body });
const patch = (path: string, body?: unknown): Call => ({ method: "PATCH", path, body });
const del = (path: string, body?: unknown): Call => ({ method: "DELETE", path, body });

function send<T>(call: Call): Promise<T> {
  const init: RequestInit = { method: call.method };
  if (call.body !== undefined) init.body = JSON.stringify(call.body);
  if (call.cache) init.cache = call.cache;
  return apiRequest<T>(call.path, init);
}

/**
 * Turns a request builder into an operation. The builder runs inside the
 * promise, so a refused path parameter fails the call before anything is sent.
 */
function op<A extends unknown[]>(build: (...args: A) => Call) {
  return async <T = unknown>(...args: A): Promise<T> => send<T>(build(...args));
}

const teamAgent = (team: Id, agent: Id) => p`/teams/${team}/agents/${agent}`;
const teamCalendarBase = (team: Id, agent: Id) => `${teamAgent(team, agent)}/calendar`;
const myTeamCalendars = "/me/team-calendars";
const teamWhatsAppBase = (team: Id, agent: Id) => `${teamAgent(team, agent)}/whatsapp`;
const chatAccount = (channel: Id, account: Id) => p`/chats/${channel}/${account}`;
/** An administrator acting on a team that is not theirs goes through "/admin". */
const scoped = (asAdministrator?: boolean) => (asAdministrator ? "/admin" : "");

interface SpeechStreamOptions {
  hint?: string;
  start?: boolean;
  onEndLanguage?: (language: string | null) => void;
}

async function* synthesizeStream(
  text: string,
  signal?: AbortSignal,
  options: SpeechStreamOptions = {},
): AsyncGenerator<Blob> {
  const body: Record<string, unknown> = { text };
  if (options.hint !== undefined) body.hint = options.hint;
  if (options.start) body.start = true;
  const init: RequestInit = { method: "POST", body: JSON.stringify(body) };
  if (signal) init.signal = signal;
  const response = await apiFetch("/tts/stream", init);
  if (!response.ok) throw await speechError(response, `TTS stream error: ${response.statusText}`);
  options.onEndLanguage?.(response.headers.get("X-TTS-Language-End"));
  if (response.body) yield* speechFrames(response.body);
}

async function transcribeRaw<T = unknown>(audio: Blob, sampleRate = 16000, signal?: AbortSignal): Promise<T> {
  const form = new FormData();
  form.append("file", audio, "audio.pcm");
  const init: RequestInit = { method: "POST", credentials: "include", headers: agentHeaders(), body: form };
  if (signal) init.signal = signal;
  const response = await getTransport().fetch(withQuery("/api/transcribe/raw", { sample_rate: sampleRate }), init);
  if (!response.ok) {
    throw await speechError(response, `API error: ${response.status} ${response.statusText}`.trimEnd());
  }
  return (await response.json()) as T;
}

async function settleApproval<T = unknown>(id: Id, decision: "approve" | "reject"): Promise<T> {
  if (decision !== "approve" && decision !== "reject") throw new TypeError("An approval is approved or rejected.");
  // A redirect could carry the decision somewhere else: refuse it.
  const response = await apiFetch(p`/approvals/${id}/${decision}`, { method: "POST", redirect: "error" });
  if (!response.ok) {
    let detail: unknown;
    try {
      detail = ((await response.json()) as { detail?: unknown } | null)?.detail;
    } catch {
      detail = undefined;
    }
    throw new ApiError(typeof detail === "string" ? detail : response.statusText, response.status);
  }
  return (await response.json()) as T;
}

/**
 * The web client's REST client, in the platform's order. Each line is one
 * call; ids are positional and bodies are sent as given.
 */
export const apiClient = {
  getAgent: op((id: Id) => get(p`/agents/${id}`)),
  createAgent: op((body: Body) => post("/agents", body)),
  updateAgent: op((id: Id, body: Body) => patch(p`/agents/${id}`, body)),
  deleteAgent: op((id: Id, reassignTo?: Id) => del(withQuery(p`/agents/${id}`, { reassign_to: reassignTo }))),
  listAgentSkills: op((id: Id) => get(p`/agents/${id}/skills`)),
  listTemplates: op(() => get("/templates")),
  estimateTemplate: op((slug: Id, body: Body) => post(p`/templates/${slug}/estimate`, body)),
  getTemplate: op((slug: Id) => get(p`/templates/${slug}`)),
  createFromTemplate: op((body: Body) => post("/agents/from-template", body)),
  getAgentTemplate: op((id: Id) => get(p`/agents/${id}/template`)),
  updateTemplateFillins: op((id: Id, body: Body) => put(p`/agents/${id}/template/fillins`, body)),
  unlinkTemplate: op((id: Id) => post(p`/agents/${id}/template/unlink`)),
  getRoutine: op((id: Id) => get(p`/agents/${id}/routine`)),
  patchRoutine: op((id: Id, item: Id, body: Body) => patch(p`/agents/${id}/routine/${item}`, body)),
  addRoutine: op((id: Id, body: Body) => post(p`/agents/${id}/routine`, body)),
  deleteRoutine: op((id: Id, item: Id) => del(p`/agents/${id}/routine/${item}`)),
  setKeepsWatch: op((id: Id, enabled: boolean) => patch(p`/agents/${id}/routine/keeps-watch`, { enabled })),
  listAgentDocs: op((id: Id) => get(p`/agents/${id}/docs`)),
  getAgentDoc: op((id: Id, slug: Id) => get(p`/agents/${id}/docs/${slug}`)),
  createAgentDoc: op((id: Id, body: Body) => post(p`/agents/${id}/docs`, body)),
  updateAgentDoc: op((id: Id, slug: Id, body: Body) => put(p`/agents/${id}/docs/${slug}`, body)),
  deleteAgentDoc: op((id: Id, slug: Id) => del(p`/agents/${id}/docs/${slug}`)),
  getAgentSshKey: op((id: Id) => get(p`/agents/${id}/ssh-key`)),
  generateAgentSshKey: op((id: Id) => post(p`/agents/${id}/ssh-key`)),
  replaceAgentSshKey: op((id: Id) => post(p`/agents/${id}/ssh-key/replace`)),
  getChannel: op((id: Id) => get(p`/channels/${id}`)),
  createChannel: op((body: Body) => post("/channels", body)),
  updateChannel: op((id: Id, body: Body) => patch(p`/channels/${id}`, body)),
  archiveChannel: op((id: Id) => del(p`/channels/${id}`)),
  addChannelMember: op((id: Id, agentId: Id) => post(p`/channels/${id}/members`, { agent_id: agentId })),
  removeChannelMember: op((id: Id, agentId: Id) => del(p`/channels/${id}/members/${agentId}`)),
  postThreadMessageWithAttachments: async <T = unknown>(channel: Id, thread: Id, content: string, files: readonly Blob[]) =>
    apiUpload<T>(p`/channels/${channel}/threads/${thread}/messages/attach`, files, undefined, { content }),
  getApproval: async <T = unknown>(id: Id, onUnauthorized?: () => void) =>
    apiRequest<T>(p`/approvals/${id}`, { cache: "no-store" }, onUnauthorized),
  settleApproval,
  getHeartbeat: op((sessionId: Id) => get(p`/sessions/${sessionId}/heartbeat`)),
  setHeartbeat: op((sessionId: Id, body: Body) => put(p`/sessions/${sessionId}/heartbeat`, body)),
  getMe: async <T = unknown>(): Promise<T> => {
    const me = await send<T>(get("/me"));
    const id = (me as { id?: unknown } | null | undefined)?.id;
    if (typeof id === "string" || typeof id === "number") noteSignedInUser(String(id));
    return me;
  },
  terminalWsUrl: (scope: { channelId: string } | { sessionId: string }): string => {
    const key = storedApiKey();
    return withQuery("/api/ws/terminal", {
      api_key: key,
      ...("channelId" in scope && scope.channelId
        ? { channel_id: scope.channelId }
        : { session_id: (scope as { sessionId: string }).sessionId }),
    });
  },
  transcribeStreamWsUrl: (): string => {
    const key = storedApiKey();
    return key ? `/api/transcribe/stream?api_key=${encodeURIComponent(key)}` : "/api/transcribe/stream";
  },
  getThreadContext: op((sessionId: Id) => get(p`/sessions/${sessionId}/context`)),
  setThreadContext: op((sessionId: Id, body: Body) => put(p`/sessions/${sessionId}/context`, body)),
  listProcesses: op((scope: { sessionId?: Id; agentId?: Id } = {}) =>
    scope.sessionId !== undefined
      ? get(p`/sessions/${scope.sessionId}/processes`)
      : get(withQuery("/processes", { agent_id: scope.agentId })),
  ),
  sendMessage: op((sessionId: Id, body: Body) => post(p`/sessions/${sessionId}/messages`, body)),
  getMessages: op((sessionId: Id, page: { limit?: number; before?: string | number } = {}) =>
    get(withQuery(p`/sessions/${sessionId}/messages`, { limit: page.limit, before: page.before })),
  ),
  uploadFiles: async <T = unknown>(sessionId: Id, files: readonly Blob[]) =>
    apiUpload<T>(p`/sessions/${sessionId}/upload`, files),
  setCurrentAgent,
  synthesizeStream,
  transcribeRaw,
  listProviders: op(() => get("/providers")),
  listCanonicalModels: op(() => get("/model-aliases/canonicals")),
  listPeople: op(() => get("/admin/users")),
  createTeam: op((body: Body) => post("/admin/teams", body)),
  addTeamMember: op((team: Id, userId: Id) => post(p`/admin/teams/${team}/members`, { user_id: userId })),
  createTeamAgent: op((team: Id, body: Body, asAdministrator?: boolean) =>
    post(`${scoped(asAdministrator)}${p`/teams/${team}/agents`}`, body),
  ),
  setTeamAgentManager: op((team: Id, agent: Id, userId: Id, asAdministrator?: boolean) =>
    put(`${scoped(asAdministrator)}${teamAgent(team, agent)}/manager`, { user_id: userId }),
  ),
  listMyTeams: op((all = false) => get(all ? "/teams?all=true" : "/teams")),
  listTeamAgents: op((team: Id) => get(p`/teams/${team}/agents`)),
  getTeamAgentSettings: op((team: Id, agent: Id) => get(`${teamAgent(team, agent)}/settings`)),
  editTeamAgentSettings: op((team: Id, agent: Id, body: Body) => patch(`${teamAgent(team, agent)}/settings`, body)),
  listWorkflows: op(() => get("/workflows")),
  createWorkflow: op((body: Body) => post("/workflows", body)),
  getWorkflow: op((id: Id) => get(p`/workflows/${id}`)),
  updateWorkflow: op((id: Id, body: Body) => put(p`/workflows/${id}`, body)),
  deleteWorkflow: op((id: Id) => del(p`/workflows/${id}`)),
  toggleWorkflow: op((id: Id, enabled: boolean) => patch(p`/workflows/${id}/enable`, { enabled })),
  runWorkflow: op((id: Id) => post(p`/workflows/${id}/run`)),
  getWorkflowRuns: op((id: Id) => get(p`/workflows/${id}/runs`)),
  listMailAccounts: op(() => get("/mail/accounts")),
  connectionProviders: op(() => get("/connections/providers")),
  listConnections: op(() => get("/connections")),
  startConnection: op((body: Body) => post("/connections/start", body)),
  checkConnection: op((attempt: Id) => post(p`/connections/attempts/${attempt}/check`)),
  createMailFromConnection: op((body: Body) => post("/mail/accounts/from-connection", body)),
  mailAutoconfig: op((domain: string) => get(withQuery("/mail/autoconfig", { domain }))),
  createMailAccount: op((body: Body) => post("/mail/accounts", body)),
  updateMailAccount: op((id: Id, body: Body) => patch(p`/mail/accounts/${id}`, body)),
  deleteMailAccount: op((id: Id) => del(p`/mail/accounts/${id}`)),
  testMailAccount: op((id: Id) => post(p`/mail/accounts/${id}/test`)),
  setMailGrants: op((id: Id, grants: Body) => put(p`/mail/accounts/${id}/grants`, grants)),
  getMailAudit: op((id: Id) => get(p`/mail/accounts/${id}/audit?limit=30`)),
  listMcpServers: op(() => fresh("/mcp/servers")),
  getMcpServer: op((id: Id) => fresh(p`/mcp/servers/${id}`)),
  probeMcpServer: op((url: string) => post("/mcp/probe", { url })),
  listMcpCredentials: op((url: string) => get(withQuery("/mcp/credentials", { url }))),
  addMcpServer: op((body: Body) => post("/mcp/servers", body)),
  createFilesFromConnection: op((connectionId: Id) =>
    post("/mcp/servers/from-connection", { connection_id: connectionId }),
  ),
  setMcpServerCredential: op((id: Id, credentialId: Id | null) =>
    put(p`/mcp/servers/${id}/credential`, { credential_id: credentialId }),
  ),
  listMcpAgentCredentials: op((id: Id) => fresh(p`/mcp/servers/${id}/agent-credentials`)),
  setMcpAgentCredential: op((id: Id, agent: Id, credentialId: Id | null) =>
    put(p`/mcp/servers/${id}/agent-credentials/${agent}`, { credential_id: credentialId }),
  ),
  removeMcpAgentCredential: op((id: Id, agent: Id) => del(p`/mcp/servers/${id}/agent-credentials/${agent}`)),
  renameMcpServer: op((id: Id, name: string) => patch(p`/mcp/servers/${id}`, { name })),
  disconnectMcpServer: op((id: Id) => del(p`/mcp/servers/${id}`)),
  listMcpDisconnected: op(() => get("/mcp/disconnected")),
  setMcpServerEnabled: op((id: Id, enabled: boolean) => put(p`/mcp/servers/${id}/enabled`, { enabled })),
  listMcpTools: op((id: Id) => fresh(p`/mcp/servers/${id}/tools`)),
  setMcpToolKind: op((id: Id, tool: Id, kind: string) => put(p`/mcp/servers/${id}/tools/${tool}`, { kind })),
  confirmMcpTool: op((id: Id, tool: Id, kind: string) => post(p`/mcp/servers/${id}/tools/${tool}/confirm`, { kind })),
  acceptMcpTools: op((id: Id, tools: readonly string[]) => post(p`/mcp/servers/${id}/tools/accept`, { tools })),
  listMcpGrants: op((id: Id) => fresh(p`/mcp/servers/${id}/grants`)),
  putMcpGrant: op((id: Id, agent: Id, modes: Body) => put(p`/mcp/servers/${id}/grants/${agent}`, modes)),
  /** Modes for agents created later; null switches them off. Existing agents keep their access. */
  setMcpLater: op((id: Id, modes: Body | null) => {
    const path = p`/mcp/servers/${id}/grants/all?keep_agents=true`;
    return modes === null ? del(path) : put(path, modes);
  }),
  deleteMcpGrant: op((id: Id, agent: Id) => del(p`/mcp/servers/${id}/grants/${agent}`)),
  listMcpActivity: op((filter: { serverId?: Id; other?: boolean; before?: Id } = {}) =>
    get(
      withQuery("/mcp/activity", {
        server_id: filter.serverId,
        other: filter.other ? true : undefined,
        before: filter.before,
      }),
    ),
  ),
  refreshMcpServer: op((id: Id) => post(p`/mcp/servers/${id}/refresh`)),
  listCalendarAccounts: op(() => get("/calendar/accounts")),
  createCalendarFromConnection: op((connectionId: Id, displayName?: string | null) =>
    post("/calendar/accounts/from-connection", { connection_id: connectionId, display_name: displayName ?? null }),
  ),
  connectCalendarAccount: op((body: Body) => post("/calendar/accounts", body)),
  deleteCalendarAccount: op((id: Id) => del(p`/calendar/accounts/${id}`)),
  listCalendarCalendars: op((id: Id) => get(p`/calendar/accounts/${id}/calendars`)),
  setCalendarsInUse: op((id: Id, inUse: readonly Id[]) => put(p`/calendar/accounts/${id}/calendars/in-use`, { in_use: inUse })),
  getCalendarGrants: op((id: Id) => get(p`/calendar/accounts/${id}/grants`)),
  setCalendarGrants: op((id: Id, grants: Body) => put(p`/calendar/accounts/${id}/grants`, grants)),
  getCalendarAudit: op((id: Id) => get(p`/calendar/accounts/${id}/audit?limit=50`)),

  teams: {
    members: op((team: Id) => get(p`/teams/${team}/members`)),
    invites: op((team: Id) => get(p`/teams/${team}/invites`)),
    createInvite: op((team: Id, body: Body) => post(p`/teams/${team}/invites`, body)),
    inviteLink: op((team: Id, invite: Id) => get(p`/teams/${team}/invites/${invite}/link`)),
    resendInvite: op((team: Id, invite: Id) => post(p`/teams/${team}/invites/${invite}/resend`)),
    revokeInvite: op((team: Id, invite: Id) => del(p`/teams/${team}/invites/${invite}`)),
    create: op((name: string) => post("/teams", { name })),
    remove: op((team: Id, user: Id, newManagerFor: Readonly<Record<string, Id>> = {}) =>
      del(p`/teams/${team}/members/${user}`, { new_manager_for: newManagerFor }),
    ),
  },

  teamCalendar: {
    get: op((team: Id, agent: Id) => get(teamCalendarBase(team, agent))),
    ask: op((team: Id, agent: Id, body: Body) => post(`${teamCalendarBase(team, agent)}/requests`, body)),
    cancelRequest: op((team: Id, agent: Id, request: Id) => del(`${teamCalendarBase(team, agent)}${p`/requests/${request}`}`)),
    setAudience: op((team: Id, agent: Id, connection: Id, calendar: Id, audience: unknown) =>
      put(`${teamCalendarBase(team, agent)}${p`/calendars/${connection}/${calendar}/audience`}`, { audience }),
    ),
    putServices: op((team: Id, agent: Id, services: unknown) => put(`${teamCalendarBase(team, agent)}/services`, { services })),
    putRules: op((team: Id, agent: Id, signer: Id, rules: Body) => put(`${teamCalendarBase(team, agent)}${p`/rules/${signer}`}`, rules)),
    remove: op((team: Id, agent: Id, connection: Id) => del(`${teamCalendarBase(team, agent)}${p`/connections/${connection}`}`)),
    remind: op((team: Id, agent: Id, connection: Id) =>
      post(`${teamCalendarBase(team, agent)}${p`/connections/${connection}/remind`}`),
    ),
    seen: op((team: Id, agent: Id, connection: Id) => post(`${teamCalendarBase(team, agent)}${p`/connections/${connection}/seen`}`)),
    mine: op(() => get(myTeamCalendars)),
    request: op((request: Id) => get(`${myTeamCalendars}${p`/requests/${request}`}`)),
    decline: op((request: Id) => post(`${myTeamCalendars}${p`/requests/${request}/decline`}`)),
    startSignIn: op((body: Body) => post(`${myTeamCalendars}/sign-in/start`, body)),
    checkSignIn: op((attempt: Id, body: Body) => post(`${myTeamCalendars}${p`/sign-in/${attempt}/check`}`, body)),
    setShare: op((connection: Id, shares: Body) => put(`${myTeamCalendars}${p`/${connection}/share`}`, { shares })),
    disconnect: op((connection: Id) => del(`${myTeamCalendars}${p`/${connection}`}`)),
  },

  teamWhatsApp: {
    get: op((team: Id, agent: Id) => get(teamWhatsAppBase(team, agent))),
    link: op((team: Id, agent: Id) => post(teamWhatsAppBase(team, agent), {})),
    pair: op((team: Id, agent: Id) => get(`${teamWhatsAppBase(team, agent)}/pair`)),
    status: op((team: Id, agent: Id) => get(`${teamWhatsAppBase(team, agent)}/status`)),
    unlink: op((team: Id, agent: Id) => del(teamWhatsAppBase(team, agent))),
    setAccess: op((team: Id, agent: Id, access: Body) => put(`${teamWhatsAppBase(team, agent)}/access`, access)),
    contacts: op((team: Id, agent: Id) => get(`${teamWhatsAppBase(team, agent)}/contacts`)),
    groups: op((team: Id, agent: Id) => get(`${teamWhatsAppBase(team, agent)}/groups`)),
    setGroup: op((team: Id, agent: Id, jid: Id, allowed: boolean) =>
      put(`${teamWhatsAppBase(team, agent)}${p`/groups/${jid}`}`, { allowed }),
    ),
    me: op((team: Id, agent: Id) => get(`${teamWhatsAppBase(team, agent)}/me`)),
    verifyMe: op((team: Id, agent: Id, body?: Body) => post(`${teamWhatsAppBase(team, agent)}/me/verify`, body)),
    forgetMe: op((team: Id, agent: Id) => del(`${teamWhatsAppBase(team, agent)}/me`)),
  },

  whatsapp: {
    availability: op(() => get("/whatsapp/availability")),
    listAccounts: op(() => get("/whatsapp/accounts")),
    createAccount: op((body: Body) => post("/whatsapp/accounts", body)),
    patchAccount: op((id: Id, label: string) => patch(p`/whatsapp/accounts/${id}`, { label })),
    deleteAccount: op((id: Id) => del(p`/whatsapp/accounts/${id}`)),
    pair: op((id: Id) => get(p`/whatsapp/accounts/${id}/pair`)),
    status: op((id: Id) => get(p`/whatsapp/accounts/${id}/status`)),
    startVerification: op((id: Id) => post(p`/whatsapp/accounts/${id}/verify`)),
    setAgents: op((id: Id, agents: readonly Body[]) => put(p`/whatsapp/accounts/${id}/agents`, { agents })),
    setSwitches: op((id: Id, switches: Body) => put(p`/whatsapp/accounts/${id}/switches`, switches)),
  },

  chats: {
    access: op((channel: Id, account: Id) => get(`${chatAccount(channel, account)}/access`)),
    putAccess: op((channel: Id, account: Id, which: "read" | "send", entries: unknown) =>
      put(`${chatAccount(channel, account)}${p`/access/${which}`}`, { entries }),
    ),
    groups: op((channel: Id, account: Id) => get(`${chatAccount(channel, account)}/groups`)),
    lookup: op((channel: Id, account: Id, phone: string) => post(`${chatAccount(channel, account)}/lookup`, { phone })),
    chatsRead: op((channel: Id, account: Id) => get(`${chatAccount(channel, account)}/chats`)),
    forget: op((channel: Id, account: Id, chat: Id) => del(`${chatAccount(channel, account)}${p`/chats/${chat}`}`)),
    send: op((id: Id) => get(p`/chats/sends/${id}`)),
    cancelSend: op((id: Id) => post(p`/chats/sends/${id}/cancel`)),
    draftAttachment: async (actionId: Id, index: number) => apiMedia(p`/chats/drafts/${actionId}/attachments/${index}`),
    downloadDraftAttachment: async (actionId: Id, index: number, name: string) =>
      downloadTo(p`/chats/drafts/${actionId}/attachments/${index}`, name),
    setRetention: op((channel: Id, account: Id, days: number) => put(`${chatAccount(channel, account)}/retention`, { days })),
  },
};

export type ApiClient = typeof apiClient;
