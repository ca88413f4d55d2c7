// The platform's REST routes, one line per operation of the web client's
// `apiClient`, keyed by the operation's name ("teams.members" for the nested
// groups). The client builds every request from this table and the stand-in
// server under tools/ answers from it, so the two cannot drift apart; a
// reviewer reads the whole interface here.
//
// This file is plain JavaScript data so that Node imports it as it is; its
// types are in routes.d.ts.
//
// Each route:
// - group: the first path segment under "/api" ("" for an operation that sends
//   nothing).
// - method and path: the request. The path is a template under "/api"; each
//   "{name}" is one path parameter, sent checked and percent-encoded.
// - query: the names of the query parameters the operation may send;
//   fixedQuery: members the client always sends with these values.
// - alsoMethods: further methods on the same path (one operation that can
//   also remove what it sets).
// - alternate: a second path used when the caller scopes the call otherwise.
// - body: what the JSON body (or the multipart form) carries, as a note.
// - kind: "json" (JSON reply), "upload" (multipart form, JSON reply),
//   "media" (a blob), "download" (a blob saved as a file), "stream" (framed
//   audio), "socket" (only the address of a WebSocket is built) or "local"
//   (no request at all).
// - cache: the fetch cache mode, where the reply must never come from a cache.
// - agentHeader: the call names the agent acting in "X-Ovra-Agent"; such an
//   operation shares its route with the user's own twin.
// - administrator: an administrator acting on a team that is not theirs sends
//   the same request behind "/admin".
// - note: anything else a server must know.
//
// Where the screens give a route it is theirs; the others follow the
// conventional form of their group: collection GET and POST, item GET, PATCH
// and DELETE, and actions as POST on the item. File paths inside a workspace,
// a channel or a home travel in the query "path", since they hold "/".

/** @type {Readonly<Record<string, import("./routes").Route>>} */
export const routes = Object.freeze({
  listAgents: { group: "/agents", method: "GET", path: "/agents", kind: "json" },
  getAgent: { group: "/agents", method: "GET", path: "/agents/{agent}", kind: "json" },
  createAgent: { group: "/agents", method: "POST", path: "/agents", body: "the agent's fields", kind: "json" },
  updateAgent: { group: "/agents", method: "PATCH", path: "/agents/{agent}", body: "the changed fields", kind: "json" },
  deleteAgent: { group: "/agents", method: "DELETE", path: "/agents/{agent}", query: ["reassign_to"], kind: "json" },
  listAgentSkills: { group: "/agents", method: "GET", path: "/agents/{agent}/skills", kind: "json" },
  listTemplates: { group: "/templates", method: "GET", path: "/templates", kind: "json" },
  estimateTemplate: { group: "/templates", method: "POST", path: "/templates/{template}/estimate", body: "{values, timezone}", kind: "json" },
  getTemplate: { group: "/templates", method: "GET", path: "/templates/{template}", kind: "json" },
  createFromTemplate: { group: "/agents", method: "POST", path: "/agents/from-template", body: "{template, fillins, name, avatar, timezone, version}", kind: "json" },
  getAgentTemplate: { group: "/agents", method: "GET", path: "/agents/{agent}/template", kind: "json" },
  updateTemplateFillins: { group: "/agents", method: "PUT", path: "/agents/{agent}/template/fillins", body: "{values, timezone}", kind: "json" },
  unlinkTemplate: { group: "/agents", method: "POST", path: "/agents/{agent}/template/unlink", kind: "json" },
  getRoutine: { group: "/agents", method: "GET", path: "/agents/{agent}/routine", kind: "json" },
  patchRoutine: { group: "/agents", method: "PATCH", path: "/agents/{agent}/routine/{item}", body: "the changed fields", kind: "json" },
  addRoutine: { group: "/agents", method: "POST", path: "/agents/{agent}/routine", body: "the new item", kind: "json" },
  deleteRoutine: { group: "/agents", method: "DELETE", path: "/agents/{agent}/routine/{item}", kind: "json" },
  setKeepsWatch: { group: "/agents", method: "PATCH", path: "/agents/{agent}/routine/keeps-watch", body: "{enabled}", kind: "json" },
  listAgentDocs: { group: "/agents", method: "GET", path: "/agents/{agent}/docs", kind: "json" },
  getAgentDoc: { group: "/agents", method: "GET", path: "/agents/{agent}/docs/{doc}", kind: "json" },
  createAgentDoc: { group: "/agents", method: "POST", path: "/agents/{agent}/docs", body: "the document", kind: "json" },
  updateAgentDoc: { group: "/agents", method: "PUT", path: "/agents/{agent}/docs/{doc}", body: "the document", kind: "json" },
  deleteAgentDoc: { group: "/agents", method: "DELETE", path: "/agents/{agent}/docs/{doc}", kind: "json" },
  getAgentSshKey: { group: "/agents", method: "GET", path: "/agents/{agent}/ssh-key", kind: "json" },
  generateAgentSshKey: { group: "/agents", method: "POST", path: "/agents/{agent}/ssh-key", kind: "json" },
  replaceAgentSshKey: { group: "/agents", method: "POST", path: "/agents/{agent}/ssh-key/replace", kind: "json" },
  listChannels: { group: "/channels", method: "GET", path: "/channels", kind: "json" },
  getChannel: { group: "/channels", method: "GET", path: "/channels/{channel}", kind: "json" },
  createChannel: { group: "/channels", method: "POST", path: "/channels", body: "{name, description}", kind: "json" },
  updateChannel: { group: "/channels", method: "PATCH", path: "/channels/{channel}", body: "the changed fields", kind: "json" },
  archiveChannel: { group: "/channels", method: "DELETE", path: "/channels/{channel}", kind: "json" },
  addChannelMember: { group: "/channels", method: "POST", path: "/channels/{channel}/members", body: "{agent_id}", kind: "json" },
  removeChannelMember: { group: "/channels", method: "DELETE", path: "/channels/{channel}/members/{agent}", kind: "json" },
  listThreads: { group: "/channels", method: "GET", path: "/channels/{channel}/threads", kind: "json" },
  createThread: { group: "/channels", method: "POST", path: "/channels/{channel}/threads", body: "{title}", kind: "json" },
  getThreadMessages: { group: "/channels", method: "GET", path: "/channels/{channel}/threads/{thread}/messages", query: ["limit", "before"], kind: "json" },
  postThreadMessage: { group: "/channels", method: "POST", path: "/channels/{channel}/threads/{thread}/messages", body: "{content}", kind: "json" },
  postThreadMessageWithAttachments: { group: "/channels", method: "POST", path: "/channels/{channel}/threads/{thread}/messages/attach", body: "multipart: field content, parts files", kind: "upload" },
  queueThreadMessage: { group: "/channels", method: "POST", path: "/channels/{channel}/threads/{thread}/queue", body: "{text, when, queued_id}", kind: "json" },
  cancelThreadQueue: { group: "/channels", method: "DELETE", path: "/channels/{channel}/threads/{thread}/queue/{queued}", kind: "json" },
  deleteMessage: { group: "/sessions", method: "DELETE", path: "/sessions/{session}/messages/{message}", kind: "json" },
  stopThreadProcessing: { group: "/channels", method: "POST", path: "/channels/{channel}/threads/{thread}/stop", body: "{mode}", kind: "json" },
  runThreadTurn: { group: "/channels", method: "POST", path: "/channels/{channel}/threads/{thread}/turn", kind: "json" },
  getApprovals: { group: "/approvals", method: "GET", path: "/approvals", kind: "json" },
  getApproval: { group: "/approvals", method: "GET", path: "/approvals/{approval}", kind: "json", cache: "no-store" },
  settleApproval: { group: "/approvals", method: "POST", path: "/approvals/{approval}/{decision}", kind: "json", note: "decision is \"approve\" or \"reject\", and redirects are refused" },
  getInbox: { group: "/inbox", method: "GET", path: "/inbox", kind: "json" },
  markThreadRead: { group: "/threads", method: "POST", path: "/threads/{thread}/read", kind: "json" },
  dismissNotice: { group: "/inbox", method: "POST", path: "/inbox/notices/{notice}/dismiss", kind: "json" },
  joinInvitation: { group: "/inbox", method: "POST", path: "/inbox/invitations/{invitation}/join", kind: "json" },
  declineInvitation: { group: "/inbox", method: "POST", path: "/inbox/invitations/{invitation}/decline", kind: "json" },
  getChannelFiles: { group: "/channels", method: "GET", path: "/channels/{channel}/files", kind: "json" },
  getChannelDir: { group: "/channels", method: "GET", path: "/channels/{channel}/files/dir", query: ["path"], kind: "json" },
  getChannelFileContent: { group: "/channels", method: "GET", path: "/channels/{channel}/files/content", query: ["path"], kind: "json" },
  deleteChannelFile: { group: "/channels", method: "DELETE", path: "/channels/{channel}/files", query: ["path"], kind: "json" },
  createChannelDirectory: { group: "/channels", method: "POST", path: "/channels/{channel}/files/dir", body: "{path}", kind: "json" },
  downloadChannelFile: { group: "/channels", method: "GET", path: "/channels/{channel}/files/download", query: ["path"], kind: "download" },
  downloadDeliverable: { group: "/deliverables", method: "GET", path: "/deliverables/{deliverable}", kind: "download" },
  downloadAgentHomeFile: { group: "/home", method: "GET", path: "/home/files/download", query: ["path"], kind: "download", agentHeader: true },
  getAgentHomeFiles: { group: "/home", method: "GET", path: "/home/files", kind: "json", agentHeader: true },
  getAgentHomeDir: { group: "/home", method: "GET", path: "/home/files/dir", query: ["path"], kind: "json", agentHeader: true },
  getAgentHomeFileContent: { group: "/home", method: "GET", path: "/home/files/content", query: ["path"], kind: "json", agentHeader: true },
  getSessionBlock: { group: "/sessions", method: "GET", path: "/sessions/{session}/blocks/{block}", kind: "json" },
  getHeartbeat: { group: "/sessions", method: "GET", path: "/sessions/{session}/heartbeat", kind: "json" },
  setHeartbeat: { group: "/sessions", method: "PUT", path: "/sessions/{session}/heartbeat", body: "the heartbeat", kind: "json" },
  getPromptLogging: { group: "/sessions", method: "GET", path: "/sessions/{session}/prompt-logging", kind: "json" },
  setPromptLogging: { group: "/sessions", method: "PUT", path: "/sessions/{session}/prompt-logging", body: "{enabled}", kind: "json" },
  getMessagePrompt: { group: "/sessions", method: "GET", path: "/sessions/{session}/messages/{message}/prompt", kind: "json" },
  clearPrompts: { group: "/sessions", method: "DELETE", path: "/sessions/{session}/prompts", kind: "json" },
  getMe: { group: "/me", method: "GET", path: "/me", kind: "json" },
  getTerminalAvailability: { group: "/terminal", method: "GET", path: "/terminal/availability", kind: "json" },
  getDmChatViewAvailability: { group: "/dm-chat-view", method: "GET", path: "/dm-chat-view/availability", kind: "json" },
  getAttachmentsAvailability: { group: "/attachments", method: "GET", path: "/attachments/availability", kind: "json" },
  getUnifiedDmsAvailability: { group: "/unified-dms", method: "GET", path: "/unified-dms/availability", kind: "json" },
  getUnifiedDmFeed: { group: "/agents", method: "GET", path: "/agents/{agent}/feed", query: ["limit"], kind: "json" },
  correctRouting: { group: "/routing", method: "POST", path: "/routing/{decision}/correct", body: "{target}", kind: "json" },
  getAgentDmsAvailability: { group: "/agent-dms", method: "GET", path: "/agent-dms/availability", kind: "json" },
  getAgentDms: { group: "/agent-dms", method: "GET", path: "/agent-dms", kind: "json" },
  terminalWsUrl: { group: "/ws", method: "GET", path: "/ws/terminal", query: ["api_key", "channel_id", "session_id"], kind: "socket" },
  transcribeStreamWsUrl: { group: "/transcribe", method: "GET", path: "/transcribe/stream", query: ["api_key"], kind: "socket" },
  getThreadContext: { group: "/sessions", method: "GET", path: "/sessions/{session}/context", kind: "json" },
  setThreadContext: { group: "/sessions", method: "PUT", path: "/sessions/{session}/context", body: "the context", kind: "json" },
  getThreadNotified: { group: "/channels", method: "GET", path: "/channels/{channel}/threads/{thread}/notified", kind: "json" },
  setThreadNotified: { group: "/channels", method: "POST", path: "/channels/{channel}/threads/{thread}/notified", body: "{agent_ids, op: \"set\" or \"clear\"}", kind: "json" },
  createSession: { group: "/sessions", method: "POST", path: "/sessions", body: "{agent_id, memory_policy, ...}", kind: "json" },
  listSessions: { group: "/sessions", method: "GET", path: "/sessions", kind: "json" },
  listWorkSessions: { group: "/work-sessions", method: "GET", path: "/work-sessions", kind: "json" },
  listProcesses: { group: "/sessions", method: "GET", path: "/sessions/{session}/processes", alternate: { path: "/processes", query: ["agent_id"] }, kind: "json" },
  processOutput: { group: "/processes", method: "GET", path: "/processes/{process}/output", query: ["lines"], kind: "json" },
  stopProcess: { group: "/processes", method: "POST", path: "/processes/{process}/stop", kind: "json" },
  stopWorkSession: { group: "/work-sessions", method: "POST", path: "/work-sessions/{session}/stop", kind: "json" },
  steerWorkSession: { group: "/work-sessions", method: "POST", path: "/work-sessions/{session}/steer", body: "{text}", kind: "json" },
  getSession: { group: "/sessions", method: "GET", path: "/sessions/{session}", kind: "json" },
  updateSession: { group: "/sessions", method: "PATCH", path: "/sessions/{session}", body: "the changed fields", kind: "json" },
  deleteSession: { group: "/sessions", method: "DELETE", path: "/sessions/{session}", kind: "json" },
  sendMessage: { group: "/sessions", method: "POST", path: "/sessions/{session}/messages", body: "the message", kind: "json" },
  getMessages: { group: "/sessions", method: "GET", path: "/sessions/{session}/messages", query: ["limit", "before"], kind: "json" },
  getWorkspaceFiles: { group: "/sessions", method: "GET", path: "/sessions/{session}/workspace", kind: "json" },
  getWorkspaceDir: { group: "/sessions", method: "GET", path: "/sessions/{session}/workspace/dir", query: ["path"], kind: "json" },
  getFileContent: { group: "/sessions", method: "GET", path: "/sessions/{session}/workspace/content", query: ["path"], kind: "json" },
  downloadFile: { group: "/sessions", method: "GET", path: "/sessions/{session}/workspace/download", query: ["path"], kind: "download" },
  fetchSessionMedia: { group: "/sessions", method: "GET", path: "/sessions/{session}/media", query: ["path"], kind: "media" },
  fetchChannelMedia: { group: "/channels", method: "GET", path: "/channels/{channel}/media", query: ["path"], kind: "media" },
  getHomeFiles: { group: "/home", method: "GET", path: "/home/files", query: ["path"], kind: "json" },
  getHomeFileContent: { group: "/home", method: "GET", path: "/home/files/content", query: ["path"], kind: "json" },
  downloadHomeFile: { group: "/home", method: "GET", path: "/home/files/download", query: ["path"], kind: "download" },
  saveFileToHome: { group: "/sessions", method: "POST", path: "/sessions/{session}/workspace/save-to-home", body: "{path}", kind: "json" },
  writeFile: { group: "/sessions", method: "PUT", path: "/sessions/{session}/workspace/content", query: ["path"], body: "{content}", kind: "json" },
  deleteFile: { group: "/sessions", method: "DELETE", path: "/sessions/{session}/workspace", query: ["path"], kind: "json" },
  uploadFiles: { group: "/sessions", method: "POST", path: "/sessions/{session}/upload", body: "multipart: parts files", kind: "upload" },
  writeHomeFile: { group: "/home", method: "PUT", path: "/home/files/content", query: ["path"], body: "{content}", kind: "json" },
  deleteHomeFile: { group: "/home", method: "DELETE", path: "/home/files", query: ["path"], kind: "json" },
  createDirectory: { group: "/sessions", method: "POST", path: "/sessions/{session}/workspace/dir", body: "{path}", kind: "json" },
  createHomeDirectory: { group: "/home", method: "POST", path: "/home/files/dir", body: "{path}", kind: "json" },
  uploadHomeFiles: { group: "/home", method: "POST", path: "/home/files/upload", query: ["path"], body: "multipart: parts files", kind: "upload" },
  uploadChannelFiles: { group: "/channels", method: "POST", path: "/channels/{channel}/files/upload", query: ["path"], body: "multipart: parts files", kind: "upload" },
  uploadAgentHomeFiles: { group: "/home", method: "POST", path: "/home/files/upload", query: ["path"], body: "multipart: parts files", kind: "upload", agentHeader: true },
  setCurrentAgent: { group: "", kind: "local" },
  getTTSConfig: { group: "/tts", method: "GET", path: "/tts/config", kind: "json" },
  synthesize: { group: "/tts", method: "POST", path: "/tts/synthesize", body: "{text, language}", kind: "media" },
  getTTSVoices: { group: "/tts", method: "GET", path: "/tts/voices", kind: "json" },
  previewVoice: { group: "/tts", method: "POST", path: "/tts/preview", body: "{language, speaker, speed}", kind: "media" },
  synthesizeStream: { group: "/tts", method: "POST", path: "/tts/stream", body: "{text, hint, start}", kind: "stream" },
  listCredentials: { group: "/credentials", method: "GET", path: "/credentials", kind: "json" },
  getCredentialGrants: { group: "/credentials", method: "GET", path: "/credentials/{credential}/grants", kind: "json" },
  setCredentialGrants: { group: "/credentials", method: "PUT", path: "/credentials/{credential}/grants", body: "the grants", kind: "json" },
  storeCredential: { group: "/credentials", method: "POST", path: "/credentials", body: "{name, type, value, ...}", kind: "json" },
  updateCredentialMetadata: { group: "/credentials", method: "PATCH", path: "/credentials/{credential}", body: "the changed metadata", kind: "json" },
  deleteCredential: { group: "/credentials", method: "DELETE", path: "/credentials/{credential}", kind: "json" },
  verifyCredential: { group: "/credentials", method: "POST", path: "/credentials/{credential}/verify", kind: "json" },
  getTranscribeConfig: { group: "/transcribe", method: "GET", path: "/transcribe/config", kind: "json" },
  transcribeRaw: { group: "/transcribe", method: "POST", path: "/transcribe/raw", query: ["sample_rate"], body: "multipart: one part file named audio.pcm", kind: "upload" },
  listProviders: { group: "/providers", method: "GET", path: "/providers", kind: "json" },
  createProvider: { group: "/providers", method: "POST", path: "/providers", body: "{name, base_url, credential_name, models, max_tokens, priority, thinking_dialect, thinking_dialects, media, shared}", kind: "json" },
  updateProvider: { group: "/providers", method: "PATCH", path: "/providers/{provider}", body: "the same fields without name and shared", kind: "json" },
  detectProviderDialect: { group: "/providers", method: "POST", path: "/providers/{provider}/detect-dialect", body: "{model}", kind: "json" },
  detectProviderMedia: { group: "/providers", method: "POST", path: "/providers/{provider}/detect-media", body: "{model} (all models when absent)", kind: "json" },
  deleteProvider: { group: "/providers", method: "DELETE", path: "/providers/{provider}", kind: "json" },
  setDefaultProvider: { group: "/providers", method: "POST", path: "/providers/{provider}/default", kind: "json" },
  listAliases: { group: "/model-aliases", method: "GET", path: "/model-aliases", kind: "json" },
  listCanonicalModels: { group: "/model-aliases", method: "GET", path: "/model-aliases/canonicals", kind: "json" },
  createAlias: { group: "/model-aliases", method: "POST", path: "/model-aliases", body: "the alias", kind: "json" },
  deleteAlias: { group: "/model-aliases", method: "DELETE", path: "/model-aliases/{canonical}/{provider}", query: ["shared"], kind: "json" },
  listDecisionModels: { group: "/decision-models", method: "GET", path: "/decision-models", kind: "json" },
  listDecisionAdapters: { group: "/decision-models", method: "GET", path: "/decision-models/adapters", kind: "json" },
  createDecisionModel: { group: "/decision-models", method: "POST", path: "/decision-models", body: "the decision model", kind: "json" },
  updateDecisionModel: { group: "/decision-models", method: "PATCH", path: "/decision-models/{model}", body: "the changed fields", kind: "json" },
  deleteDecisionModel: { group: "/decision-models", method: "DELETE", path: "/decision-models/{model}", kind: "json" },
  listServiceAdapters: { group: "/services", method: "GET", path: "/services/adapters", kind: "json" },
  listServices: { group: "/services", method: "GET", path: "/services", kind: "json" },
  listServiceKeys: { group: "/services", method: "GET", path: "/services/keys", query: ["shared", "adapter"], kind: "json" },
  createService: { group: "/services", method: "POST", path: "/services", body: "the service", kind: "json" },
  updateService: { group: "/services", method: "PATCH", path: "/services/{service}", body: "the changed fields", kind: "json" },
  deleteService: { group: "/services", method: "DELETE", path: "/services/{service}", kind: "json" },
  listNodes: { group: "/nodes", method: "GET", path: "/nodes", kind: "json" },
  setNodeShared: { group: "/nodes", method: "PUT", path: "/nodes/{node}/shared", body: "{shared}", kind: "json" },
  listPeople: { group: "/admin", method: "GET", path: "/admin/users", kind: "json" },
  addPerson: { group: "/admin", method: "POST", path: "/admin/users", body: "{email, display_name, password}", kind: "json" },
  updatePerson: { group: "/admin", method: "PATCH", path: "/admin/users/{user}", body: "the changed fields", kind: "json" },
  setPersonPassword: { group: "/admin", method: "PUT", path: "/admin/users/{user}/password", body: "{password}", kind: "json" },
  retryPersonSetup: { group: "/admin", method: "POST", path: "/admin/users/{user}/retry-setup", kind: "json" },
  createTeam: { group: "/admin", method: "POST", path: "/admin/teams", body: "{name}", kind: "json" },
  addTeamMember: { group: "/admin", method: "POST", path: "/admin/teams/{team}/members", body: "{user_id}", kind: "json" },
  createTeamAgent: { group: "/teams", method: "POST", path: "/teams/{team}/agents", body: "{name, manager_user_id}", kind: "json", administrator: true },
  setTeamAgentManager: { group: "/teams", method: "PUT", path: "/teams/{team}/agents/{agent}/manager", body: "{user_id}", kind: "json", administrator: true },
  listMyTeams: { group: "/teams", method: "GET", path: "/teams", query: ["all"], kind: "json" },
  listTeamAgents: { group: "/teams", method: "GET", path: "/teams/{team}/agents", kind: "json" },
  listTeamConversations: { group: "/teams", method: "GET", path: "/teams/{team}/agents/{agent}/conversations", kind: "json" },
  getTeamSessionMessages: { group: "/teams", method: "GET", path: "/teams/{team}/sessions/{session}/messages", query: ["limit"], kind: "json" },
  listAgentWide: { group: "/teams", method: "GET", path: "/teams/{team}/agents/{agent}/agent-wide", kind: "json" },
  getAgentWideTopic: { group: "/teams", method: "GET", path: "/teams/{team}/agents/{agent}/agent-wide/{topic}", kind: "json" },
  createAgentWideTopic: { group: "/teams", method: "POST", path: "/teams/{team}/agents/{agent}/agent-wide", body: "{topic, text}", kind: "json" },
  editAgentWideTopic: { group: "/teams", method: "PUT", path: "/teams/{team}/agents/{agent}/agent-wide/{topic}", body: "{text}", kind: "json" },
  getTeamAgentSettings: { group: "/teams", method: "GET", path: "/teams/{team}/agents/{agent}/settings", kind: "json" },
  editTeamAgentSettings: { group: "/teams", method: "PATCH", path: "/teams/{team}/agents/{agent}/settings", body: "the changed settings", kind: "json" },
  removeAgentWideTopic: { group: "/teams", method: "DELETE", path: "/teams/{team}/agents/{agent}/agent-wide/{topic}", kind: "json" },
  listSystemCredentials: { group: "/admin", method: "GET", path: "/admin/credentials", kind: "json" },
  putSystemCredential: { group: "/admin", method: "PUT", path: "/admin/credentials/{name}", body: "{value, service}", kind: "json" },
  deleteSystemCredential: { group: "/admin", method: "DELETE", path: "/admin/credentials/{name}", kind: "json" },
  listEdgeComputers: { group: "/edge", method: "GET", path: "/edge/computers", kind: "json" },
  listVoiceProfiles: { group: "/voice", method: "GET", path: "/voice/profiles", kind: "json" },
  renameVoiceProfile: { group: "/voice", method: "PATCH", path: "/voice/profiles/{profile}", body: "{name}", kind: "json" },
  deleteVoiceProfile: { group: "/voice", method: "DELETE", path: "/voice/profiles/{profile}", kind: "json" },
  getVoiceRules: { group: "/edge", method: "GET", path: "/edge/computers/{computer}/voice-rules", kind: "json" },
  checkVoiceRules: { group: "/edge", method: "POST", path: "/edge/computers/{computer}/voice-rules/check", body: "{rules}", kind: "json" },
  putVoiceRules: { group: "/edge", method: "PUT", path: "/edge/computers/{computer}/voice-rules", body: "{rules, idle_minutes}", kind: "json" },
  createEdgePairingCode: { group: "/edge", method: "POST", path: "/edge/pairing-codes", kind: "json" },
  signOutEdgeComputer: { group: "/edge", method: "POST", path: "/edge/computers/{computer}/sign-out", kind: "json" },
  listWorkflows: { group: "/workflows", method: "GET", path: "/workflows", kind: "json" },
  createWorkflow: { group: "/workflows", method: "POST", path: "/workflows", body: "{name, description, trigger_type, trigger_config, steps}", kind: "json" },
  getWorkflow: { group: "/workflows", method: "GET", path: "/workflows/{workflow}", kind: "json" },
  updateWorkflow: { group: "/workflows", method: "PUT", path: "/workflows/{workflow}", body: "{name, description, trigger_type, trigger_config, steps}", kind: "json" },
  deleteWorkflow: { group: "/workflows", method: "DELETE", path: "/workflows/{workflow}", kind: "json" },
  toggleWorkflow: { group: "/workflows", method: "PATCH", path: "/workflows/{workflow}/enable", body: "{enabled}", kind: "json" },
  runWorkflow: { group: "/workflows", method: "POST", path: "/workflows/{workflow}/run", kind: "json" },
  getWorkflowRuns: { group: "/workflows", method: "GET", path: "/workflows/{workflow}/runs", kind: "json" },
  getWorkflowRun: { group: "/workflows", method: "GET", path: "/workflows/{workflow}/runs/{run}", kind: "json" },
  listImprovements: { group: "/improvements", method: "GET", path: "/improvements", kind: "json" },
  getImprovement: { group: "/improvements", method: "GET", path: "/improvements/{improvement}", kind: "json" },
  revertImprovement: { group: "/improvements", method: "POST", path: "/improvements/{improvement}/revert", kind: "json" },
  reportIncident: { group: "/sessions", method: "POST", path: "/sessions/{session}/incidents", body: "{note, expected}", kind: "json" },
  listMailAccounts: { group: "/mail", method: "GET", path: "/mail/accounts", kind: "json" },
  connectionProviders: { group: "/connections", method: "GET", path: "/connections/providers", kind: "json" },
  listConnections: { group: "/connections", method: "GET", path: "/connections", kind: "json" },
  startConnection: { group: "/connections", method: "POST", path: "/connections/start", body: "{provider, toolkit, replaces}", kind: "json" },
  checkConnection: { group: "/connections", method: "POST", path: "/connections/attempts/{attempt}/check", kind: "json" },
  createMailFromConnection: { group: "/mail", method: "POST", path: "/mail/accounts/from-connection", body: "{connection_id, display_name}", kind: "json" },
  mailAutoconfig: { group: "/mail", method: "GET", path: "/mail/autoconfig", query: ["domain"], kind: "json" },
  createMailAccount: { group: "/mail", method: "POST", path: "/mail/accounts", body: "{address, password, display_name, server settings}", kind: "json" },
  updateMailAccount: { group: "/mail", method: "PATCH", path: "/mail/accounts/{account}", body: "{password, display_name, server settings}", kind: "json" },
  deleteMailAccount: { group: "/mail", method: "DELETE", path: "/mail/accounts/{account}", kind: "json" },
  testMailAccount: { group: "/mail", method: "POST", path: "/mail/accounts/{account}/test", kind: "json" },
  setMailGrants: { group: "/mail", method: "PUT", path: "/mail/accounts/{account}/grants", body: "{agent id: grant}", kind: "json" },
  getMailAudit: { group: "/mail", method: "GET", path: "/mail/accounts/{account}/audit", query: ["limit"], fixedQuery: { limit: "30" }, kind: "json" },
  listMcpServers: { group: "/mcp", method: "GET", path: "/mcp/servers", kind: "json", cache: "no-store" },
  getMcpServer: { group: "/mcp", method: "GET", path: "/mcp/servers/{server}", kind: "json", cache: "no-store" },
  probeMcpServer: { group: "/mcp", method: "POST", path: "/mcp/probe", body: "{url}", kind: "json" },
  listMcpCredentials: { group: "/mcp", method: "GET", path: "/mcp/credentials", query: ["url"], kind: "json" },
  addMcpServer: { group: "/mcp", method: "POST", path: "/mcp/servers", body: "{name, url, auth_kind, credential_id}", kind: "json" },
  createFilesFromConnection: { group: "/mcp", method: "POST", path: "/mcp/servers/from-connection", body: "{connection_id}", kind: "json" },
  setMcpServerCredential: { group: "/mcp", method: "PUT", path: "/mcp/servers/{server}/credential", body: "{credential_id}", kind: "json" },
  listMcpAgentCredentials: { group: "/mcp", method: "GET", path: "/mcp/servers/{server}/agent-credentials", kind: "json", cache: "no-store" },
  setMcpAgentCredential: { group: "/mcp", method: "PUT", path: "/mcp/servers/{server}/agent-credentials/{agent}", body: "{credential_id}", kind: "json" },
  removeMcpAgentCredential: { group: "/mcp", method: "DELETE", path: "/mcp/servers/{server}/agent-credentials/{agent}", kind: "json" },
  renameMcpServer: { group: "/mcp", method: "PATCH", path: "/mcp/servers/{server}", body: "{name}", kind: "json" },
  disconnectMcpServer: { group: "/mcp", method: "DELETE", path: "/mcp/servers/{server}", kind: "json" },
  listMcpDisconnected: { group: "/mcp", method: "GET", path: "/mcp/disconnected", kind: "json" },
  setMcpServerEnabled: { group: "/mcp", method: "PUT", path: "/mcp/servers/{server}/enabled", body: "{enabled}", kind: "json" },
  listMcpTools: { group: "/mcp", method: "GET", path: "/mcp/servers/{server}/tools", kind: "json", cache: "no-store" },
  setMcpToolKind: { group: "/mcp", method: "PUT", path: "/mcp/servers/{server}/tools/{tool}", body: "{kind}", kind: "json" },
  confirmMcpTool: { group: "/mcp", method: "POST", path: "/mcp/servers/{server}/tools/{tool}/confirm", body: "{kind}", kind: "json" },
  acceptMcpTools: { group: "/mcp", method: "POST", path: "/mcp/servers/{server}/tools/accept", body: "{tools: [names]}", kind: "json" },
  listMcpGrants: { group: "/mcp", method: "GET", path: "/mcp/servers/{server}/grants", kind: "json", cache: "no-store" },
  putMcpGrant: { group: "/mcp", method: "PUT", path: "/mcp/servers/{server}/grants/{agent}", body: "{read, change, irreversible}", kind: "json" },
  setMcpLater: { group: "/mcp", method: "PUT", path: "/mcp/servers/{server}/grants/all", query: ["keep_agents"], fixedQuery: { keep_agents: "true" }, alsoMethods: ["DELETE"], body: "{read, change, irreversible}; DELETE switches it off", kind: "json" },
  deleteMcpGrant: { group: "/mcp", method: "DELETE", path: "/mcp/servers/{server}/grants/{agent}", kind: "json" },
  listMcpActivity: { group: "/mcp", method: "GET", path: "/mcp/activity", query: ["server_id", "other", "before"], kind: "json" },
  refreshMcpServer: { group: "/mcp", method: "POST", path: "/mcp/servers/{server}/refresh", kind: "json" },
  listCalendarAccounts: { group: "/calendar", method: "GET", path: "/calendar/accounts", kind: "json" },
  createCalendarFromConnection: { group: "/calendar", method: "POST", path: "/calendar/accounts/from-connection", body: "{connection_id, display_name}", kind: "json" },
  connectCalendarAccount: { group: "/calendar", method: "POST", path: "/calendar/accounts", body: "{display_name, server_url, username, password}", kind: "json" },
  deleteCalendarAccount: { group: "/calendar", method: "DELETE", path: "/calendar/accounts/{account}", kind: "json" },
  listCalendarCalendars: { group: "/calendar", method: "GET", path: "/calendar/accounts/{account}/calendars", kind: "json" },
  setCalendarsInUse: { group: "/calendar", method: "PUT", path: "/calendar/accounts/{account}/calendars/in-use", body: "{in_use: [ids]}", kind: "json" },
  getCalendarGrants: { group: "/calendar", method: "GET", path: "/calendar/accounts/{account}/grants", kind: "json" },
  setCalendarGrants: { group: "/calendar", method: "PUT", path: "/calendar/accounts/{account}/grants", body: "{agent id: [permissions]}", kind: "json" },
  getCalendarAudit: { group: "/calendar", method: "GET", path: "/calendar/accounts/{account}/audit", query: ["limit"], fixedQuery: { limit: "50" }, kind: "json" },
  getSettings: { group: "/settings", method: "GET", path: "/settings", kind: "json" },
  updateSettings: { group: "/settings", method: "PATCH", path: "/settings", body: "the changed settings", kind: "json" },
  getUsagePrices: { group: "/usage", method: "GET", path: "/usage/prices", kind: "json" },
  putUsageModelPrice: { group: "/usage", method: "PUT", path: "/usage/prices/models/{provider}/{model}", body: "{input, output, cached_input, cache_write, markup_bp}", kind: "json" },
  putUsageServicePrice: { group: "/usage", method: "PUT", path: "/usage/prices/services/{service}", body: "the price", kind: "json" },
  getPersonUsageReport: { group: "/usage", method: "GET", path: "/usage/people/{user}/report", query: ["from", "to"], kind: "json" },
  listUsagePackages: { group: "/usage", method: "GET", path: "/usage/packages", query: ["archived"], kind: "json" },
  createUsagePackage: { group: "/usage", method: "POST", path: "/usage/packages", body: "the package", kind: "json" },
  updateUsagePackage: { group: "/usage", method: "PATCH", path: "/usage/packages/{package}", body: "the changed fields", kind: "json" },
  archiveUsagePackage: { group: "/usage", method: "POST", path: "/usage/packages/{package}/archive", kind: "json" },
  assignUsagePackage: { group: "/usage", method: "PUT", path: "/usage/people/{user}/package", body: "{package_id}", kind: "json" },
  grantUsage: { group: "/usage", method: "POST", path: "/usage/people/{user}/grants", body: "{amount (millionths), note}", kind: "json" },
  getPersonUsagePeriods: { group: "/usage", method: "GET", path: "/usage/people/{user}/periods", kind: "json" },
  getMyUsage: { group: "/usage", method: "GET", path: "/usage/me", kind: "json" },
  "teams.members": { group: "/teams", method: "GET", path: "/teams/{team}/members", kind: "json" },
  "teams.invites": { group: "/teams", method: "GET", path: "/teams/{team}/invites", kind: "json" },
  "teams.createInvite": { group: "/teams", method: "POST", path: "/teams/{team}/invites", body: "{kind, address, display_name}", kind: "json" },
  "teams.inviteLink": { group: "/teams", method: "GET", path: "/teams/{team}/invites/{invite}/link", kind: "json" },
  "teams.resendInvite": { group: "/teams", method: "POST", path: "/teams/{team}/invites/{invite}/resend", kind: "json" },
  "teams.revokeInvite": { group: "/teams", method: "DELETE", path: "/teams/{team}/invites/{invite}", kind: "json" },
  "teams.create": { group: "/teams", method: "POST", path: "/teams", body: "{name}", kind: "json" },
  "teams.remove": { group: "/teams", method: "DELETE", path: "/teams/{team}/members/{user}", body: "{new_manager_for: {agent id: user id}}", kind: "json" },
  "teamChannels.list": { group: "/teams", method: "GET", path: "/teams/{team}/channels", kind: "json" },
  "teamChannels.get": { group: "/teams", method: "GET", path: "/teams/{team}/channels/{channel}", kind: "json" },
  "teamChannels.create": { group: "/teams", method: "POST", path: "/teams/{team}/channels", body: "{name, description, member_agent_ids}", kind: "json" },
  "teamChannels.update": { group: "/teams", method: "PATCH", path: "/teams/{team}/channels/{channel}", body: "the changed fields", kind: "json" },
  "teamChannels.threads": { group: "/teams", method: "GET", path: "/teams/{team}/channels/{channel}/threads", kind: "json" },
  "teamChannels.createThread": { group: "/teams", method: "POST", path: "/teams/{team}/channels/{channel}/threads", body: "{title}", kind: "json" },
  "teamChannels.messages": { group: "/teams", method: "GET", path: "/teams/{team}/channels/{channel}/threads/{thread}/messages", kind: "json" },
  "teamChannels.post": { group: "/teams", method: "POST", path: "/teams/{team}/channels/{channel}/threads/{thread}/messages", body: "{text}", kind: "json" },
  "teamCalendar.get": { group: "/teams", method: "GET", path: "/teams/{team}/agents/{agent}/calendar", kind: "json" },
  "teamCalendar.ask": { group: "/teams", method: "POST", path: "/teams/{team}/agents/{agent}/calendar/requests", body: "{member_id, note}", kind: "json" },
  "teamCalendar.cancelRequest": { group: "/teams", method: "DELETE", path: "/teams/{team}/agents/{agent}/calendar/requests/{request}", kind: "json" },
  "teamCalendar.setAudience": { group: "/teams", method: "PUT", path: "/teams/{team}/agents/{agent}/calendar/calendars/{connection}/{calendar}/audience", body: "{audience}", kind: "json" },
  "teamCalendar.putServices": { group: "/teams", method: "PUT", path: "/teams/{team}/agents/{agent}/calendar/services", body: "{services}", kind: "json" },
  "teamCalendar.putRules": { group: "/teams", method: "PUT", path: "/teams/{team}/agents/{agent}/calendar/rules/{signer}", body: "the rules", kind: "json" },
  "teamCalendar.remove": { group: "/teams", method: "DELETE", path: "/teams/{team}/agents/{agent}/calendar/connections/{connection}", kind: "json" },
  "teamCalendar.remind": { group: "/teams", method: "POST", path: "/teams/{team}/agents/{agent}/calendar/connections/{connection}/remind", kind: "json" },
  "teamCalendar.seen": { group: "/teams", method: "POST", path: "/teams/{team}/agents/{agent}/calendar/connections/{connection}/seen", kind: "json" },
  "teamCalendar.mine": { group: "/me", method: "GET", path: "/me/team-calendars", kind: "json" },
  "teamCalendar.request": { group: "/me", method: "GET", path: "/me/team-calendars/requests/{request}", kind: "json" },
  "teamCalendar.decline": { group: "/me", method: "POST", path: "/me/team-calendars/requests/{request}/decline", kind: "json" },
  "teamCalendar.startSignIn": { group: "/me", method: "POST", path: "/me/team-calendars/sign-in/start", body: "{team_id, agent_id, provider, request_id}", kind: "json" },
  "teamCalendar.checkSignIn": { group: "/me", method: "POST", path: "/me/team-calendars/sign-in/{attempt}/check", body: "{team_id, agent_id}", kind: "json" },
  "teamCalendar.setShare": { group: "/me", method: "PUT", path: "/me/team-calendars/{connection}/share", body: "{shares: {calendar id: \"off\", \"busy\" or \"shared\"}}", kind: "json" },
  "teamCalendar.disconnect": { group: "/me", method: "DELETE", path: "/me/team-calendars/{connection}", kind: "json" },
  "teamWhatsApp.get": { group: "/teams", method: "GET", path: "/teams/{team}/agents/{agent}/whatsapp", kind: "json" },
  "teamWhatsApp.link": { group: "/teams", method: "POST", path: "/teams/{team}/agents/{agent}/whatsapp", body: "{}", kind: "json" },
  "teamWhatsApp.pair": { group: "/teams", method: "GET", path: "/teams/{team}/agents/{agent}/whatsapp/pair", kind: "json" },
  "teamWhatsApp.status": { group: "/teams", method: "GET", path: "/teams/{team}/agents/{agent}/whatsapp/status", kind: "json" },
  "teamWhatsApp.unlink": { group: "/teams", method: "DELETE", path: "/teams/{team}/agents/{agent}/whatsapp", kind: "json" },
  "teamWhatsApp.setAccess": { group: "/teams", method: "PUT", path: "/teams/{team}/agents/{agent}/whatsapp/access", body: "{who, allowed, blocked}", kind: "json" },
  "teamWhatsApp.contacts": { group: "/teams", method: "GET", path: "/teams/{team}/agents/{agent}/whatsapp/contacts", kind: "json" },
  "teamWhatsApp.groups": { group: "/teams", method: "GET", path: "/teams/{team}/agents/{agent}/whatsapp/groups", kind: "json" },
  "teamWhatsApp.setGroup": { group: "/teams", method: "PUT", path: "/teams/{team}/agents/{agent}/whatsapp/groups/{jid}", body: "{allowed}", kind: "json" },
  "teamWhatsApp.me": { group: "/teams", method: "GET", path: "/teams/{team}/agents/{agent}/whatsapp/me", kind: "json" },
  "teamWhatsApp.verifyMe": { group: "/teams", method: "POST", path: "/teams/{team}/agents/{agent}/whatsapp/me/verify", kind: "json" },
  "teamWhatsApp.forgetMe": { group: "/teams", method: "DELETE", path: "/teams/{team}/agents/{agent}/whatsapp/me", kind: "json" },
  "whatsapp.availability": { group: "/whatsapp", method: "GET", path: "/whatsapp/availability", kind: "json" },
  "whatsapp.listAccounts": { group: "/whatsapp", method: "GET", path: "/whatsapp/accounts", kind: "json" },
  "whatsapp.createAccount": { group: "/whatsapp", method: "POST", path: "/whatsapp/accounts", body: "{label, mode}", kind: "json" },
  "whatsapp.patchAccount": { group: "/whatsapp", method: "PATCH", path: "/whatsapp/accounts/{account}", body: "{label}", kind: "json" },
  "whatsapp.deleteAccount": { group: "/whatsapp", method: "DELETE", path: "/whatsapp/accounts/{account}", kind: "json" },
  "whatsapp.pair": { group: "/whatsapp", method: "GET", path: "/whatsapp/accounts/{account}/pair", kind: "json" },
  "whatsapp.status": { group: "/whatsapp", method: "GET", path: "/whatsapp/accounts/{account}/status", kind: "json" },
  "whatsapp.startVerification": { group: "/whatsapp", method: "POST", path: "/whatsapp/accounts/{account}/verify", kind: "json" },
  "whatsapp.setAgents": { group: "/whatsapp", method: "PUT", path: "/whatsapp/accounts/{account}/agents", body: "{agents: [{agent_id, is_default}]}", kind: "json" },
  "whatsapp.setSwitches": { group: "/whatsapp", method: "PUT", path: "/whatsapp/accounts/{account}/switches", body: "{one switch: value}", kind: "json" },
  "chats.accounts": { group: "/chats", method: "GET", path: "/chats/accounts", kind: "json" },
  "chats.access": { group: "/chats", method: "GET", path: "/chats/{channel}/{account}/access", kind: "json" },
  "chats.putAccess": { group: "/chats", method: "PUT", path: "/chats/{channel}/{account}/access/{which}", body: "{entries}", kind: "json", note: "which is \"read\" or \"send\"" },
  "chats.groups": { group: "/chats", method: "GET", path: "/chats/{channel}/{account}/groups", kind: "json" },
  "chats.lookup": { group: "/chats", method: "POST", path: "/chats/{channel}/{account}/lookup", body: "{phone}", kind: "json" },
  "chats.chatsRead": { group: "/chats", method: "GET", path: "/chats/{channel}/{account}/chats", kind: "json" },
  "chats.forget": { group: "/chats", method: "DELETE", path: "/chats/{channel}/{account}/chats/{chat}", kind: "json" },
  "chats.send": { group: "/chats", method: "GET", path: "/chats/sends/{send}", kind: "json" },
  "chats.cancelSend": { group: "/chats", method: "POST", path: "/chats/sends/{send}/cancel", kind: "json" },
  "chats.draftAttachment": { group: "/chats", method: "GET", path: "/chats/drafts/{action}/attachments/{index}", kind: "media" },
  "chats.downloadDraftAttachment": { group: "/chats", method: "GET", path: "/chats/drafts/{action}/attachments/{index}", kind: "download" },
  "chats.setRetention": { group: "/chats", method: "PUT", path: "/chats/{channel}/{account}/retention", body: "{days}", kind: "json" },
});

/** The names of a path template's parameters, in order: "/a/{x}/b/{y}" gives ["x", "y"]. */
export function routeParameters(template) {
  return [...template.matchAll(/\{(\w+)\}/g)].map((match) => match[1]);
}

/** Every method a route answers. */
export function routeMethods(route) {
  return route.method ? [route.method, ...(route.alsoMethods ?? [])] : [];
}

function segmentsOf(path) {
  return path.split("/").slice(1);
}

function matchTemplate(template, segments) {
  const parts = segmentsOf(template);
  if (parts.length !== segments.length) return null;
  const parameters = {};
  for (let index = 0; index < parts.length; index += 1) {
    const part = parts[index];
    const parameter = /^\{(\w+)\}$/.exec(part);
    if (parameter) {
      let value;
      try {
        value = decodeURIComponent(segments[index]);
      } catch {
        return null;
      }
      if (value === "") return null;
      parameters[parameter[1]] = value;
    } else if (part !== segments[index]) {
      return null;
    }
  }
  return parameters;
}

/** A literal segment outranks a parameter at the first place where two templates differ. */
function moreSpecific(a, b) {
  const left = segmentsOf(a);
  const right = segmentsOf(b);
  for (let index = 0; index < left.length; index += 1) {
    const leftParameter = left[index].startsWith("{");
    const rightParameter = right[index].startsWith("{");
    if (leftParameter !== rightParameter) return !leftParameter;
  }
  return false;
}

/**
 * Finds the operation a request addresses: method and path under "/api"
 * (without the query). Answers {name, route, parameters} or null. When an
 * operation and its agent twin share a route, the first in the table answers.
 */
export function matchRoute(method, path) {
  const segments = segmentsOf(path);
  let best = null;
  for (const [name, route] of Object.entries(routes)) {
    const candidates = [];
    if (route.path && routeMethods(route).includes(method)) candidates.push(route.path);
    if (route.alternate && route.method === method) candidates.push(route.alternate.path);
    for (const template of candidates) {
      const parameters = matchTemplate(template, segments);
      if (parameters && (best === null || moreSpecific(template, best.template))) {
        best = { name, route, parameters, template };
      }
    }
  }
  if (best === null) return null;
  return { name: best.name, route: best.route, parameters: best.parameters };
}
