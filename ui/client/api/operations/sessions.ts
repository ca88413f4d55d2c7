import { downloadCall, mediaCall, named, op, operation, uploadCall, type Body, type Id } from "../operation";
import type { Session } from "../types";
import { readMessagesReply } from "../replyShapes";

/** A file inside a conversation's workspace travels in the query, since it holds "/". */
const inWorkspace = (session: Id, path?: string) => ({ parameters: [session], query: { path } });

export type ProcessScope = { sessionId?: Id; agentId?: Id };

/**
 * Conversations: their messages, blocks, heartbeat, prompt logging, context,
 * workspace files, media, uploads and incidents; processes and work sessions.
 */
export const sessionOperations = {
  createSession: operation<Session>()("createSession", (body: Body = {}) => ({ body })),
  listSessions: operation<Session[]>()("listSessions", () => ({})),
  getSession: operation<Session>()("getSession", (id: Id) => ({ parameters: [id] })),
  updateSession: operation<Session>()("updateSession", (id: Id, body: Body) => ({ parameters: [id], body })),
  deleteSession: op("deleteSession", (id: Id) => ({ parameters: [id] })),
  sendMessage: op("sendMessage", (sessionId: Id, body: Body) => ({ parameters: [sessionId], body })),
  getMessages: operation(readMessagesReply)("getMessages", (sessionId: Id, page: { limit?: number; before?: string | number } = {}) => ({
    parameters: [sessionId],
    query: { limit: page.limit, before: page.before },
  })),
  deleteMessage: op("deleteMessage", (sessionId: Id, messageId: Id) => ({ parameters: [sessionId, messageId] })),
  getSessionBlock: op("getSessionBlock", (sessionId: Id, blockId: Id) => ({ parameters: [sessionId, blockId] })),
  getHeartbeat: op("getHeartbeat", (sessionId: Id) => ({ parameters: [sessionId] })),
  setHeartbeat: op("setHeartbeat", (sessionId: Id, body: Body) => ({ parameters: [sessionId], body })),
  getPromptLogging: op("getPromptLogging", (sessionId: Id) => ({ parameters: [sessionId] })),
  setPromptLogging: op("setPromptLogging", (sessionId: Id, enabled: boolean) => ({
    parameters: [sessionId],
    body: { enabled },
  })),
  getMessagePrompt: op("getMessagePrompt", (sessionId: Id, messageId: Id) => ({ parameters: [sessionId, messageId] })),
  clearPrompts: op("clearPrompts", (sessionId: Id) => ({ parameters: [sessionId] })),
  getThreadContext: op("getThreadContext", (sessionId: Id) => ({ parameters: [sessionId] })),
  setThreadContext: op("setThreadContext", (sessionId: Id, body: Body) => ({ parameters: [sessionId], body })),
  reportIncident: op("reportIncident", (sessionId: Id, report: { note?: string; expected?: string }) => ({
    parameters: [sessionId],
    body: report,
  })),
  getWorkspaceFiles: op("getWorkspaceFiles", (sessionId: Id) => ({ parameters: [sessionId] })),
  getWorkspaceDir: op("getWorkspaceDir", (sessionId: Id, path: string = "") => inWorkspace(sessionId, path)),
  getFileContent: op("getFileContent", (sessionId: Id, path: string) => inWorkspace(sessionId, path)),
  writeFile: op("writeFile", (sessionId: Id, path: string, content: string) => ({
    ...inWorkspace(sessionId, path),
    body: { content },
  })),
  deleteFile: op("deleteFile", (sessionId: Id, path: string) => inWorkspace(sessionId, path)),
  createDirectory: op("createDirectory", (sessionId: Id, path: string) => ({ parameters: [sessionId], body: { path } })),
  saveFileToHome: op("saveFileToHome", (sessionId: Id, path: string) => ({ parameters: [sessionId], body: { path } })),
  downloadFile: named("downloadFile", async (sessionId: Id, path: string) =>
    downloadCall("downloadFile", inWorkspace(sessionId, path), path),
  ),
  fetchSessionMedia: named("fetchSessionMedia", async (sessionId: Id, path: string) =>
    mediaCall("fetchSessionMedia", inWorkspace(sessionId, path)),
  ),
  uploadFiles: named("uploadFiles", async <T = unknown>(sessionId: Id, files: readonly Blob[]) =>
    uploadCall<T>("uploadFiles", { parameters: [sessionId] }, files),
  ),
  /** A conversation's processes, or else those of an agent (or all) under "/processes". */
  listProcesses: op("listProcesses", (scope: ProcessScope = {}) =>
    scope.sessionId !== undefined
      ? { parameters: [scope.sessionId] }
      : { alternate: true, query: { agent_id: scope.agentId } },
  ),
  processOutput: op("processOutput", (processId: Id, lines?: number) => ({ parameters: [processId], query: { lines } })),
  stopProcess: op("stopProcess", (processId: Id) => ({ parameters: [processId] })),
  listWorkSessions: op("listWorkSessions", () => ({})),
  stopWorkSession: op("stopWorkSession", (id: Id) => ({ parameters: [id] })),
  steerWorkSession: op("steerWorkSession", (id: Id, text: string) => ({ parameters: [id], body: { text } })),
};
