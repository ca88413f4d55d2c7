import { op, type Body, type Id } from "../operation";

/** Tool servers: their credentials, tools and kinds, the agents' grants and the activity log. */
export const toolServerOperations = {
  listMcpServers: op("listMcpServers", () => ({})),
  getMcpServer: op("getMcpServer", (id: Id) => ({ parameters: [id] })),
  probeMcpServer: op("probeMcpServer", (url: string) => ({ body: { url } })),
  listMcpCredentials: op("listMcpCredentials", (url: string) => ({ query: { url } })),
  addMcpServer: op("addMcpServer", (body: Body) => ({ body })),
  createFilesFromConnection: op("createFilesFromConnection", (connectionId: Id) => ({
    body: { connection_id: connectionId },
  })),
  setMcpServerCredential: op("setMcpServerCredential", (id: Id, credentialId: Id | null) => ({
    parameters: [id],
    body: { credential_id: credentialId },
  })),
  listMcpAgentCredentials: op("listMcpAgentCredentials", (id: Id) => ({ parameters: [id] })),
  setMcpAgentCredential: op("setMcpAgentCredential", (id: Id, agent: Id, credentialId: Id | null) => ({
    parameters: [id, agent],
    body: { credential_id: credentialId },
  })),
  removeMcpAgentCredential: op("removeMcpAgentCredential", (id: Id, agent: Id) => ({ parameters: [id, agent] })),
  renameMcpServer: op("renameMcpServer", (id: Id, name: string) => ({ parameters: [id], body: { name } })),
  disconnectMcpServer: op("disconnectMcpServer", (id: Id) => ({ parameters: [id] })),
  listMcpDisconnected: op("listMcpDisconnected", () => ({})),
  setMcpServerEnabled: op("setMcpServerEnabled", (id: Id, enabled: boolean) => ({ parameters: [id], body: { enabled } })),
  listMcpTools: op("listMcpTools", (id: Id) => ({ parameters: [id] })),
  setMcpToolKind: op("setMcpToolKind", (id: Id, tool: Id, kind: string) => ({ parameters: [id, tool], body: { kind } })),
  confirmMcpTool: op("confirmMcpTool", (id: Id, tool: Id, kind: string) => ({ parameters: [id, tool], body: { kind } })),
  acceptMcpTools: op("acceptMcpTools", (id: Id, tools: readonly string[]) => ({ parameters: [id], body: { tools } })),
  listMcpGrants: op("listMcpGrants", (id: Id) => ({ parameters: [id] })),
  putMcpGrant: op("putMcpGrant", (id: Id, agent: Id, modes: Body) => ({ parameters: [id, agent], body: modes })),
  /** Modes for agents created later; null switches them off. Existing agents keep their access. */
  setMcpLater: op("setMcpLater", (id: Id, modes: Body | null) =>
    modes === null ? { parameters: [id], method: "DELETE" } : { parameters: [id], body: modes },
  ),
  deleteMcpGrant: op("deleteMcpGrant", (id: Id, agent: Id) => ({ parameters: [id, agent] })),
  listMcpActivity: op("listMcpActivity", (filter: { serverId?: Id; other?: boolean; before?: Id } = {}) => ({
    query: { server_id: filter.serverId, other: filter.other ? true : undefined, before: filter.before },
  })),
  refreshMcpServer: op("refreshMcpServer", (id: Id) => ({ parameters: [id] })),
};
