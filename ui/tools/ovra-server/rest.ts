import type { IncomingHttpHeaders } from "node:http";
import type { Approval, Message, Session } from "./demoData";
import { fileDownload, HttpFailure, isPlainObject, multipartPart, objectBody, ok, text, type Reply } from "./http";
import { viewHandlers } from "./ops/views";
import { conversationHandlers } from "./ops/conversation";
import { panelHandlers } from "./ops/panel";
import { heardText, speechFrames } from "./speech";
import type { Store } from "./store";
import { connectionHandlers } from "./ops/connections";
import { peopleHandlers } from "./ops/people";
import { mcpHandlers } from "./ops/mcp";
import { settingsHandlers } from "./ops/settings";
import { shellHandlers, shellInboxRows } from "./ops/shell";
import { whatsappHandlers } from "./ops/whatsapp";
import { workflowHandlers } from "./ops/workflows";
import { teamHandlers } from "./ops/teams";
import { teamCalendarHandlers } from "./ops/teamCalendar";
import { teamAdminHandlers } from "./ops/teamAdmin";
import { teamAgentHandlers } from "./ops/teamAgentSettings";
import { agentHandlers } from "./ops/agents";

/** One REST call as a handler sees it. */
export interface Call {
  params: Record<string, string>;
  query: URLSearchParams;
  /** The parsed JSON body (undefined when empty); a multipart body stays in `raw`. */
  body: unknown;
  raw: Buffer;
  headers: IncomingHttpHeaders;
  store: Store;
  /** Starts the agent's turn for a stored user message (the realtime hub streams it). */
  startTurn: (message: Message, requestId: string | undefined) => void;
  /** Tells every realtime socket that the inbox changed. */
  inboxChanged: (sessionId: string, read: boolean) => void;
}

export type Handler = (call: Call) => Reply | Promise<Reply>;

export const PAGE_SIZE = 50;
const FEED_SIZE = 120;

function countOf(query: URLSearchParams, name: string, fallback: number): number {
  const given = query.get(name);
  if (given === null) return fallback;
  const count = Number(given);
  if (!Number.isInteger(count) || count < 1 || count > 500) throw new HttpFailure(422, `${name} must be a whole number from 1 to 500`);
  return count;
}

const limitOf = (query: URLSearchParams, fallback: number) => countOf(query, "limit", fallback);

/** A page of history: the newest `limit` messages older than `before`, oldest first. */
function historyPage(messages: Message[], query: URLSearchParams): { messages: Message[]; has_more: boolean } {
  const limit = limitOf(query, PAGE_SIZE);
  const beforeText = query.get("before");
  let older = messages;
  if (beforeText !== null) {
    const before = Number(beforeText);
    if (!Number.isInteger(before)) throw new HttpFailure(422, "before must be a message id");
    older = messages.filter((message) => message.id < before);
  }
  const page = older.slice(Math.max(0, older.length - limit));
  return { messages: page, has_more: older.length > page.length };
}

function sessionSummary(session: Session): Session {
  return { ...session };
}

function workspacePath(call: Call): { files: Record<string, string>; path: string } {
  const files = call.store.data.files[call.store.session(call.params.session!).id] ?? {};
  const path = (call.query.get("path") ?? "").replace(/^\/+|\/+$/g, "");
  if (path.split("/").some((segment) => segment === "..")) throw new HttpFailure(400, "A path may not leave the workspace");
  return { files, path };
}

function listDirectory(files: Record<string, string>, directory: string) {
  const prefix = directory === "" ? "" : `${directory}/`;
  const seen = new Map<string, { name: string; path: string; is_dir: boolean }>();
  for (const file of Object.keys(files)) {
    if (!file.startsWith(prefix)) continue;
    const [name, ...rest] = file.slice(prefix.length).split("/");
    if (!name || seen.has(name)) continue;
    seen.set(name, { name, path: prefix + name, is_dir: rest.length > 0 });
  }
  if (directory !== "" && seen.size === 0) throw new HttpFailure(404, "No such directory");
  return [...seen.values()].sort((a, b) => Number(b.is_dir) - Number(a.is_dir) || a.name.localeCompare(b.name));
}

function approvalInboxRow(approval: Approval) {
  return {
    action_id: approval.id,
    tool_name: approval.tool_name,
    agent_id: approval.agent_id,
    description: approval.description,
    details: approval.details,
    mode: approval.mode,
    session_id: approval.session_id,
    last_active: approval.created_at,
  };
}

// The smallest PNG there is, one transparent pixel: enough for a thumbnail to load.
const PIXEL = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=",
  "base64",
);

/** Every operation the stand-in serves, keyed by the client's operation name. */
export const handlers: Record<string, Handler> = {
  ...panelHandlers,
  getMe: (call) => ok(call.store.data.user),

  listAgents: (call) => ok(call.store.data.agents),
  getAgent: (call) => ok(call.store.agent(call.params.agent!)),
  getUnifiedDmFeed: (call) => {
    const agent = call.store.agent(call.params.agent!);
    const sessions = new Map(call.store.data.sessions.filter((s) => s.agent_id === agent.id && s.memory_policy === "normal" && !s.kind).map((s) => [s.id, s]));
    const rows = call.store.data.messages
      .filter((message) => sessions.has(message.session_id))
      .map((message) => ({ ...message, session_title: sessions.get(message.session_id)!.title }));
    const limit = limitOf(call.query, FEED_SIZE);
    return ok({ messages: rows.slice(Math.max(0, rows.length - limit)), has_more: rows.length > limit });
  },

  getUnifiedDmsAvailability: () => ok({ enabled: true }),
  getDmChatViewAvailability: () => ok({ enabled: true }),
  getAttachmentsAvailability: () => ok({ enabled: true }),
  getTerminalAvailability: () => ok({ enabled: true }),

  listSessions: (call) => ok([...call.store.data.sessions].filter((s) => !s.kind).sort((a, b) => b.last_active.localeCompare(a.last_active)).map(sessionSummary)),
  getSession: (call) => ok(sessionSummary(call.store.session(call.params.session!))),
  createSession: (call) => {
    const body = call.body === undefined ? {} : objectBody(call);
    const agentId = text(body, "agent_id", false) ?? call.store.data.agents.find((agent) => agent.is_default)!.id;
    call.store.agent(agentId);
    const policy = body.memory_policy ?? "normal";
    if (policy !== "normal" && policy !== "off_record" && policy !== "fresh") throw new HttpFailure(422, "Unknown memory_policy");
    const now = new Date().toISOString();
    const session: Session = { id: call.store.newSessionId(), title: "New Session", agent_id: agentId, memory_policy: policy, created_at: now, last_active: now };
    call.store.data.sessions.push(session);
    return { status: 201, body: session };
  },
  updateSession: (call) => {
    const session = call.store.session(call.params.session!);
    const body = objectBody(call);
    const title = text(body, "title", false);
    if (title !== undefined) {
      if (title.trim() === "") throw new HttpFailure(422, "A title may not be empty");
      session.title = title;
    }
    return ok(sessionSummary(session));
  },
  deleteSession: (call) => {
    const session = call.store.session(call.params.session!);
    call.store.data.sessions = call.store.data.sessions.filter((candidate) => candidate !== session);
    call.store.data.messages = call.store.data.messages.filter((message) => message.session_id !== session.id);
    return { status: 204 };
  },

  getMessages: (call) => ok(historyPage(call.store.messagesOf(call.store.session(call.params.session!).id), call.query)),
  sendMessage: (call) => {
    const session = call.store.session(call.params.session!);
    const body = objectBody(call);
    const content = text(body, "content")!;
    if (content.trim() === "") throw new HttpFailure(422, "A message needs text");
    const requestId = text(body, "request_id", false);
    const message = call.store.addMessage({ session_id: session.id, role: "user", content, author_agent_id: null, blocks: [], metadata: {} });
    call.inboxChanged(session.id, false);
    call.startTurn(message, requestId);
    return { status: 201, body: message };
  },
  deleteMessage: (call) => {
    const session = call.store.session(call.params.session!);
    const id = Number(call.params.message);
    const index = call.store.data.messages.findIndex((message) => message.id === id && message.session_id === session.id);
    if (index === -1) throw new HttpFailure(404, "Message not found");
    call.store.data.messages.splice(index, 1);
    return { status: 204 };
  },

  getWorkspaceFiles: (call) => {
    const { files } = workspacePath(call);
    return ok(listDirectory(files, ""));
  },
  getWorkspaceDir: (call) => {
    const { files, path } = workspacePath(call);
    return ok(listDirectory(files, path));
  },
  getFileContent: (call) => {
    const { path } = workspacePath(call);
    const bytes = call.store.readFile(call.params.session!, path);
    if (!bytes) throw new HttpFailure(404, "No such file");
    return ok({ path, content: bytes.toString("utf8") });
  },
  fetchSessionMedia: (call) => {
    const { path } = workspacePath(call);
    const bytes = call.store.readFile(call.params.session!, path);
    if (!bytes) throw new HttpFailure(404, "No such file");
    const picture = /\.png$/i.test(path);
    // A demo picture without bytes of its own shows as one transparent pixel.
    return { status: 200, bytes: picture && bytes.length === 0 ? PIXEL : bytes, headers: { "Content-Type": picture ? "image/png" : "application/octet-stream" } };
  },
  downloadFile: (call) => {
    const { path } = workspacePath(call);
    const bytes = call.store.readFile(call.params.session!, path);
    if (!bytes) throw new HttpFailure(404, "No such file");
    return fileDownload(path, bytes);
  },
  uploadFiles: (call) => {
    const session = call.store.session(call.params.session!);
    const part = multipartPart(call.headers["content-type"], call.raw, "files");
    if (!part) throw new HttpFailure(422, "No files in the form");
    const name = part.filename.split("/").pop() || "upload";
    call.store.writeFile(session.id, `uploads/${name}`, part.data);
    return ok({ uploaded: [{ name, path: `uploads/${name}` }] });
  },

  getThreadContext: (call) => ok(call.store.data.contexts[call.store.session(call.params.session!).id] ?? { instructions: "", files: [] }),
  setThreadContext: (call) => {
    const session = call.store.session(call.params.session!);
    const body = objectBody(call);
    const instructions = text(body, "instructions")!;
    const files = body.files ?? [];
    if (!Array.isArray(files) || files.some((file) => typeof file !== "string")) throw new HttpFailure(422, "files must be a list of paths");
    call.store.data.contexts[session.id] = { instructions, files: files as string[] };
    return ok(call.store.data.contexts[session.id]);
  },
  getHeartbeat: (call) =>
    ok(call.store.data.pulses[call.store.session(call.params.session!).id] ?? { enabled: false, cadence_minutes: 60, probe: { type: "command", value: "" }, post_on: "change", last_run: null }),
  setHeartbeat: (call) => {
    const session = call.store.session(call.params.session!);
    const body = objectBody(call);
    const cadence = body.cadence_minutes;
    const probe = body.probe;
    if (typeof body.enabled !== "boolean") throw new HttpFailure(422, "enabled must be true or false");
    if (typeof cadence !== "number" || !Number.isInteger(cadence) || cadence < 5) throw new HttpFailure(422, "cadence_minutes must be at least 5");
    if (!isPlainObject(probe) || !["command", "http", "file"].includes(probe.type as string) || typeof probe.value !== "string") {
      throw new HttpFailure(422, "probe needs a type and a value");
    }
    if (body.post_on !== "change" && body.post_on !== "always") throw new HttpFailure(422, "post_on must be change or always");
    const previous = call.store.data.pulses[session.id];
    const pulse = {
      enabled: body.enabled,
      cadence_minutes: cadence,
      probe: { type: probe.type as "command" | "http" | "file", value: probe.value, ...(typeof probe.extract === "string" ? { extract: probe.extract } : {}) },
      post_on: body.post_on,
      last_run: previous?.last_run ?? null,
    } as const;
    call.store.data.pulses[session.id] = { ...pulse, probe: { ...pulse.probe } };
    return ok(call.store.data.pulses[session.id]);
  },

  listProcesses: (call) => {
    // The conversation's processes, or (on "/processes") those of one agent or of all.
    if (call.params.session !== undefined) {
      const session = call.store.session(call.params.session);
      return ok(call.store.data.processes.filter((process) => process.session_id === session.id).map(processRow));
    }
    const agent = call.query.get("agent_id");
    return ok(call.store.data.processes.filter((process) => agent === null || process.agent_id === agent).map(processRow));
  },
  processOutput: (call) => {
    const process = findProcess(call);
    const lines = countOf(call.query, "lines", 200);
    return ok({ output: process.output.slice(-lines).join("\n") });
  },
  stopProcess: (call) => {
    const process = findProcess(call);
    if (process.status !== "running") throw new HttpFailure(409, "The process is not running");
    process.status = "exited";
    process.end_reason = "person";
    return ok(processRow(process));
  },

  getApprovals: (call) => ok(call.store.data.approvals.filter((approval) => approval.status === "pending")),
  getApproval: (call) => ok(findApproval(call)),
  settleApproval: (call) => {
    const approval = findApproval(call);
    const decision = call.params.decision;
    if (decision !== "approve" && decision !== "reject") throw new HttpFailure(404, "Not Found");
    if (approval.status !== "pending") throw new HttpFailure(409, `This action has already been settled (${approval.status}).`);
    approval.status = decision === "approve" ? "applied" : "rejected";
    approval.settled_at = new Date().toISOString();
    approval.settled_by = call.store.data.user.id;
    call.inboxChanged(approval.session_id, false);
    return ok({ settled: decision === "approve" ? "approved" : "rejected" });
  },

  getInbox: (call) => {
    const approvals = call.store.data.approvals.filter((approval) => approval.status === "pending").map(approvalInboxRow);
    const conversations = call.store.data.sessions
      .map((session) => {
        const messages = call.store.messagesOf(session.id);
        const last = messages[messages.length - 1];
        const unread = last?.role === "assistant" && last.awaiting_reply ? 1 : 0;
        return {
          session_id: session.id,
          title: session.title,
          agent_id: session.agent_id,
          snippet: last?.content.slice(0, 120) ?? "",
          // What wrote the last message when the platform did (a note, not anyone's words).
          snippet_source: typeof last?.metadata?.source === "string" ? last.metadata.source : null,
          last_active: session.last_active,
          unread_count: unread,
          first_unread_message_id: unread ? last!.id : null,
        };
      })
      .filter((row) => row.unread_count > 0);
    return ok([...approvals, ...conversations, ...shellInboxRows(call)]);
  },

  getThreadNotified: (call) => ok(findThread(call).notified),
  setThreadNotified: (call) => {
    const thread = findThread(call);
    const body = objectBody(call);
    if (body.op === "clear") thread.notified.notified = null;
    else if (body.op === "set") {
      const ids = body.agent_ids;
      if (!Array.isArray(ids) || ids.some((id) => !thread.notified.members.includes(id as string))) {
        throw new HttpFailure(422, "agent_ids must name members of the channel");
      }
      thread.notified.notified = ids as string[];
    } else throw new HttpFailure(422, 'op must be "set" or "clear"');
    return ok(thread.notified);
  },

  listChannels: (call) => ok(call.store.data.channels),
  listThreads: (call) => {
    const threads = call.store.data.threads[call.params.channel!];
    if (!threads) throw new HttpFailure(404, "No such channel");
    return ok(threads);
  },
  markThreadRead: (call) => {
    const known = call.store.hasSession(call.params.thread!) || Object.values(call.store.data.threads).some((threads) => threads.some((thread) => thread.id === call.params.thread));
    if (!known) throw new HttpFailure(404, "No such thread");
    call.inboxChanged(call.params.thread!, true);
    return { status: 204 };
  },
  getSessionBlock: (call) => {
    const session = call.store.session(call.params.session!);
    const block = call.store
      .messagesOf(session.id)
      .flatMap((message) => message.blocks)
      .find((candidate) => candidate.id === call.params.block);
    if (!block) throw new HttpFailure(404, "No such block");
    return ok(block);
  },
  getTTSConfig: () => ok({ tts_enabled: true }),
  synthesizeStream: (call) => {
    const body = objectBody(call);
    const spoken = text(body, "text")!;
    if (spoken.trim() === "") throw new HttpFailure(422, "text is required");
    if (body.hint !== undefined && typeof body.hint !== "string") throw new HttpFailure(422, "hint must be a language code");
    const spanish = /[áéíóúñ¿¡]/i.test(spoken);
    return { status: 200, bytes: speechFrames(spoken), headers: { "Content-Type": "application/octet-stream", "X-TTS-Language-End": spanish ? "es" : "en" } };
  },
  getTranscribeConfig: () => ok({ stt_enabled: true }),
  transcribeRaw: (call) => {
    const rate = Number(call.query.get("sample_rate") ?? "16000");
    if (!Number.isInteger(rate) || rate < 8000 || rate > 96000) throw new HttpFailure(422, "sample_rate must be a rate in hertz");
    const part = multipartPart(call.headers["content-type"], call.raw, "file");
    if (!part) throw new HttpFailure(422, 'The form needs a part "file"');
    // 16-bit samples at the given rate, heard as if at 16 kHz.
    return ok({ text: heardText(Math.round((part.data.length / 2) * (16000 / rate))) });
  },
  ...viewHandlers({ historyPage }),
  ...conversationHandlers,
  ...settingsHandlers,
  ...peopleHandlers,
  ...mcpHandlers,
  ...connectionHandlers,
  ...shellHandlers,
  ...whatsappHandlers,
  ...workflowHandlers,
  ...teamHandlers,
  ...teamCalendarHandlers,
  ...teamAdminHandlers,
  ...teamAgentHandlers,
  ...agentHandlers,
};

function processRow(process: Call["store"]["data"]["processes"][number]) {
  const { output: _output, session_id: _session, agent_id: _agent, ...row } = process;
  return row;
}

function findProcess(call: Call) {
  const process = call.store.data.processes.find((candidate) => candidate.process_id === call.params.process);
  if (!process) throw new HttpFailure(404, "No such process");
  return process;
}

function findApproval(call: Call): Approval {
  const approval = call.store.data.approvals.find((candidate) => candidate.id === call.params.approval);
  if (!approval) throw new HttpFailure(404, "Approval not found");
  return approval;
}

function findThread(call: Call) {
  const thread = call.store.data.notified[`${call.params.channel}/${call.params.thread}`];
  if (!thread) throw new HttpFailure(404, "No such thread");
  return { notified: thread };
}
