import type { WebSocket } from "ws";
import type { Message, StoredBlock } from "./demoData";
import { isPlainObject } from "./http";
import type { Recorder } from "./recorder";
import type { Store } from "./store";
import { bridgeSnapshot } from "./ops/bridge";

/** One chunk of a scripted turn: a "stream_chunk" payload type with its parts. */
export interface ScriptedChunk {
  type: string;
  content?: string;
  metadata?: Record<string, unknown>;
  session_id?: string;
  /** Waits this long before the chunk (on top of the hub's token delay). */
  delay_ms?: number;
}

/** A turn a test scripts for the next message sent (to one session, or to any). */
export interface ScriptedTurn {
  session_id?: string;
  chunks: ScriptedChunk[];
  /** Drops every realtime socket after this many chunks (the turn stops there). */
  drop_after?: number;
}

interface Follower {
  ws: WebSocket;
  following: string | null;
}

interface RunningTurn {
  sessionId: string;
  requestId: string | undefined;
  stopped: "keep" | "discard" | null;
  text: string;
  blocks: StoredBlock[];
  queued: { queued_id: string; text: string; when: string }[];
}

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

// The conversation key of an agent's unified conversation: the prefix and the agent id.
const UNIFIED = "unified:";

// A turn that ends with one of these marks leaves no reply of its own in the history:
// it was declined, cut short, or its answer went to the conversation that asked.
const NOT_STORED = ["skipped", "interrupted", "partial", "answer_forwarded"];

/**
 * The realtime socket "/api/ws": greets with "connection_ack", follows one session per
 * socket, accepts sends, queues and stops, and streams the agent's turns to every socket
 * that follows the session.
 */
export class RealtimeHub {
  private readonly followers = new Set<Follower>();
  private readonly running = new Map<string, RunningTurn>();
  private scripts: ScriptedTurn[] = [];
  private refusal: { code: number; reason: string } | null = null;
  private decisions = 0;

  constructor(
    private readonly store: Store,
    private readonly recorder: Recorder,
    private readonly tokenDelayMs: number,
  ) {}

  get connections(): number {
    return this.followers.size;
  }

  accept(ws: WebSocket, url: URL): void {
    if (this.refusal) {
      ws.close(this.refusal.code, this.refusal.reason);
      return;
    }
    const follower: Follower = { ws, following: url.searchParams.get("session_id") };
    this.followers.add(follower);
    ws.on("close", () => this.followers.delete(follower));
    ws.on("error", () => ws.terminate());
    ws.on("message", (data, binary) => {
      const text = data.toString();
      let message: unknown;
      try {
        message = binary ? undefined : JSON.parse(text);
      } catch {
        message = undefined;
      }
      this.recorder.frame("realtime", url.pathname + url.search, message ?? text);
      if (!isPlainObject(message) || typeof message.type !== "string") {
        this.sendTo(follower, "error", { code: "BAD_FRAME", message: "Every frame is a JSON object with a type" });
        return;
      }
      this.handle(follower, message.type, isPlainObject(message.payload) ? message.payload : {});
    });
    this.sendTo(follower, "connection_ack", {});
  }

  /** Refuses every new socket with this close code (null lets them in again). */
  refuse(code: number | null, reason = "Refused"): void {
    this.refusal = code === null ? null : { code, reason };
  }

  /** Tears every socket down without a closing handshake, as a lost network does. */
  drop(): number {
    const count = this.followers.size;
    for (const follower of this.followers) follower.ws.terminate();
    this.followers.clear();
    return count;
  }

  /** Sends a frame to every socket, or to those following one session. */
  push(message: { type: string; payload?: Record<string, unknown> }, sessionId?: string): number {
    let sent = 0;
    for (const follower of this.followers) {
      if (sessionId !== undefined && !this.follows(follower, sessionId)) continue;
      this.sendTo(follower, message.type, message.payload ?? {});
      sent += 1;
    }
    return sent;
  }

  /** A socket follows a session itself, or "unified:" + its agent (all of that agent's). */
  private follows(follower: Follower, sessionId: string): boolean {
    if (follower.following === sessionId) return true;
    if (!follower.following?.startsWith(UNIFIED) || !this.store.hasSession(sessionId)) return false;
    // A thread, two agents or a work session is no part of the agent's conversation with the person.
    const session = this.store.session(sessionId);
    return !session.kind && follower.following.slice(UNIFIED.length) === session.agent_id;
  }

  /** A session id or "unified:" + an agent id that the store knows. */
  private followable(id: string | undefined): id is string {
    if (!id) return false;
    if (id.startsWith(UNIFIED)) return this.store.data.agents.some((agent) => agent.id === id.slice(UNIFIED.length));
    return this.store.hasSession(id);
  }

  script(turn: ScriptedTurn): void {
    this.scripts.push(turn);
  }

  reset(): void {
    this.scripts = [];
    this.refusal = null;
    for (const turn of this.running.values()) turn.stopped = "discard";
    this.running.clear();
  }

  inboxChanged(sessionId: string, read: boolean): void {
    this.push({ type: "inbox_changed", payload: { session_id: sessionId, read } });
  }

  /** Starts the agent's answer to a stored user message. */
  startTurn(message: Message, requestId: string | undefined): void {
    void this.runTurn(message.session_id, requestId, message.content);
  }

  private sendTo(follower: Follower, type: string, payload: Record<string, unknown>): void {
    if (follower.ws.readyState === follower.ws.OPEN) follower.ws.send(JSON.stringify({ type, payload }));
  }

  private error(follower: Follower, payload: Record<string, unknown>): void {
    this.sendTo(follower, "error", payload);
  }

  private handle(follower: Follower, type: string, payload: Record<string, unknown>): void {
    const requestId = typeof payload.request_id === "string" ? payload.request_id : undefined;
    const sessionId = typeof payload.session_id === "string" ? payload.session_id : undefined;
    const missing = (id: string | undefined) =>
      this.error(follower, {
        code: "SESSION_NOT_FOUND",
        message: "That conversation does not exist.",
        details: { session_id: id ?? null },
        ...replyTo(requestId),
      });
    switch (type) {
      case "ping":
        this.sendTo(follower, "pong", {});
        return;
      case "bridge_subscribe":
        this.sendTo(follower, "bridge_snapshot", bridgeSnapshot(this.store));
        return;
      case "subscribe_session":
        if (!this.followable(sessionId)) return missing(sessionId);
        follower.following = sessionId;
        this.sendTo(follower, "session_subscribed", { session_id: sessionId, ...replyTo(requestId) });
        return;
      case "send_message":
        return this.sendMessage(follower, payload, requestId, sessionId, missing);
      case "queue_message": {
        if (!sessionId || !this.store.hasSession(sessionId)) return missing(sessionId);
        const queuedId = payload.queued_id;
        if (typeof queuedId !== "string" || typeof payload.text !== "string") {
          return this.error(follower, { code: "BAD_REQUEST", message: "queue_message needs queued_id and text", queued_id: queuedId ?? null });
        }
        const turn = this.running.get(sessionId);
        if (!turn) {
          this.sendTo(follower, "queued_ack", { queued_id: queuedId, session_id: sessionId, no_active_run: true, ...replyTo(requestId) });
          return;
        }
        turn.queued.push({ queued_id: queuedId, text: payload.text, when: typeof payload.when === "string" ? payload.when : "on_complete" });
        this.sendTo(follower, "queued_ack", { queued_id: queuedId, session_id: sessionId, ...replyTo(requestId) });
        return;
      }
      case "update_queued":
      case "cancel_queued": {
        const turn = sessionId ? this.running.get(sessionId) : undefined;
        const entry = turn?.queued.find((queued) => queued.queued_id === payload.queued_id);
        if (!turn || !entry) return;
        if (type === "cancel_queued") turn.queued = turn.queued.filter((queued) => queued !== entry);
        else {
          if (typeof payload.text === "string") entry.text = payload.text;
          if (typeof payload.when === "string") entry.when = payload.when;
        }
        return;
      }
      case "stop_agent":
      case "cancel_message": {
        if (!sessionId || !this.store.hasSession(sessionId)) return missing(sessionId);
        const turn = this.running.get(sessionId);
        if (turn) turn.stopped = type === "stop_agent" && payload.mode === "keep" ? "keep" : "discard";
        return;
      }
      default:
        this.error(follower, { code: "UNKNOWN_TYPE", message: `Unknown message type "${type}"`, ...replyTo(requestId) });
    }
  }

  private sendMessage(
    follower: Follower,
    payload: Record<string, unknown>,
    requestId: string | undefined,
    sessionId: string | undefined,
    missing: (id: string | undefined) => void,
  ): void {
    let target = sessionId;
    let routing: Record<string, unknown> | null = null;
    if (payload.unified === true && typeof payload.agent_id === "string") {
      // A unified send names the agent; the server picks the conversation it belongs in.
      const agentId = payload.agent_id;
      const chosen =
        sessionId && this.store.hasSession(sessionId)
          ? this.store.session(sessionId)
          : this.store.data.sessions.filter((s) => s.agent_id === agentId && s.memory_policy === "normal" && !s.kind).sort((a, b) => b.last_active.localeCompare(a.last_active))[0];
      if (!chosen) return missing(sessionId);
      target = chosen.id;
      routing = { decision_id: `decision-${++this.decisions}`, kind: "continue", session_title: chosen.title };
    }
    if (!target || !this.store.hasSession(target)) return missing(sessionId);
    if (typeof payload.prompt !== "string" || payload.prompt.trim() === "") {
      return this.error(follower, { code: "BAD_REQUEST", message: "send_message needs a prompt", ...replyTo(requestId) });
    }
    const metadata: Record<string, unknown> = {};
    if (isPlainObject(payload.metadata) && payload.metadata.voice === true) metadata.voice = true;
    if (typeof payload.reply_to_message_id === "number") {
      metadata.reply_to = { message_id: payload.reply_to_message_id, excerpt: typeof payload.reply_excerpt === "string" ? payload.reply_excerpt : "", selected: typeof payload.reply_excerpt === "string" };
    }
    if (Array.isArray(payload.attachments)) {
      // Attached files land in the conversation's workspace, where the media loader finds them.
      const attachments = payload.attachments.filter((file) => isPlainObject(file) && typeof file.name === "string" && typeof file.content_base64 === "string");
      if (attachments.length !== payload.attachments.length) {
        return this.error(follower, { code: "ATTACHMENTS_REFUSED", message: "Every attachment needs a name and content_base64", ...replyTo(requestId) });
      }
      metadata.attachments = attachments.map((file) => {
        const name = String(file.name).split("/").pop() || "attachment";
        this.store.writeFile(target, `uploads/${name}`, Buffer.from(String(file.content_base64), "base64"));
        return { kind: kindOf(name), name, path: `uploads/${name}` };
      });
    }
    const message = this.store.addMessage({ session_id: target, role: "user", content: payload.prompt, author_agent_id: null, blocks: [], metadata });
    // A sender that follows nothing yet follows the conversation it writes in, so it sees its turn.
    if (follower.following === null) follower.following = target;
    this.sendTo(follower, "message_received", { session_id: target, ...replyTo(requestId) });
    this.inboxChanged(target, false);
    void this.runTurn(target, requestId, message.content, routing);
  }

  private emit(turn: RunningTurn, chunk: ScriptedChunk): void {
    const agentId = this.store.hasSession(turn.sessionId) ? this.store.session(turn.sessionId).agent_id : null;
    const payload: Record<string, unknown> = {
      type: chunk.type,
      content: chunk.content ?? "",
      session_id: chunk.session_id ?? turn.sessionId,
      author_agent_id: agentId,
      metadata: chunk.metadata ?? {},
    };
    if (turn.requestId) payload.request_id = turn.requestId;
    this.push({ type: "stream_chunk", payload }, turn.sessionId);
  }

  private nextScript(sessionId: string): ScriptedTurn | undefined {
    const index = this.scripts.findIndex((script) => script.session_id === undefined || script.session_id === sessionId);
    return index === -1 ? undefined : this.scripts.splice(index, 1)[0];
  }

  private async runTurn(sessionId: string, requestId: string | undefined, prompt: string, routing: Record<string, unknown> | null = null): Promise<void> {
    const script = this.nextScript(sessionId);
    const chunks = script?.chunks ?? demoTurn(prompt);
    const turn: RunningTurn = { sessionId, requestId, stopped: null, text: "", blocks: [], queued: [] };
    // A new message while a turn runs replaces that turn, as a new question interrupts.
    const previous = this.running.get(sessionId);
    if (previous) previous.stopped = "discard";
    this.running.set(sessionId, turn);
    if (routing) this.emit(turn, { type: "routing", metadata: routing });
    let sent = 0;
    let ending: ScriptedChunk | null = null;
    for (const chunk of chunks) {
      const wait = (chunk.delay_ms ?? 0) + (chunk.type === "content_delta" ? this.tokenDelayMs : 0);
      if (wait > 0) await sleep(wait);
      if (turn.stopped || this.running.get(sessionId) !== turn) break;
      if (script?.drop_after !== undefined && sent >= script.drop_after) {
        this.drop();
        this.running.delete(sessionId);
        return;
      }
      this.collect(turn, chunk);
      if (chunk.type === "complete" || chunk.type === "error") ending = chunk;
      this.emit(turn, chunk);
      sent += 1;
    }
    if (this.running.get(sessionId) !== turn) return;
    this.running.delete(sessionId);
    if (turn.stopped) {
      this.emit(turn, { type: "complete", metadata: { interrupted: true } });
      if (turn.stopped === "keep" && turn.text !== "") this.storeReply(turn, { stopped: "keep" });
    } else if (ending?.type === "complete" && !NOT_STORED.some((mark) => ending.metadata?.[mark])) {
      this.storeReply(turn, {});
    }
    for (const queued of turn.queued) {
      const message = this.store.addMessage({ session_id: sessionId, role: "user", content: queued.text, author_agent_id: null, blocks: [], metadata: {} });
      this.push({ type: "agent_injected", payload: { session_id: sessionId, queued_id: queued.queued_id } }, sessionId);
      void this.runTurn(sessionId, undefined, message.content);
      break;
    }
  }

  private collect(turn: RunningTurn, chunk: ScriptedChunk): void {
    if (chunk.type === "content_delta") {
      const content = chunk.content ?? "";
      turn.text += content;
      const last = turn.blocks[turn.blocks.length - 1];
      if (last?.type === "text") last.content += content;
      else turn.blocks.push({ id: `t${turn.blocks.length}`, type: "text", content, index: turn.blocks.length });
    } else if (chunk.type === "tool_use_start") {
      turn.blocks.push({ id: `tool${turn.blocks.length}`, type: "tool_call", content: chunk.content ?? "", tool_input: chunk.metadata?.input ?? {}, index: turn.blocks.length });
    } else if (chunk.type === "tool_use_done") {
      const last = [...turn.blocks].reverse().find((block) => block.type === "tool_call");
      if (last) last.tool_result = chunk.metadata?.full_result ?? chunk.metadata?.result_preview ?? "";
    }
  }

  private storeReply(turn: RunningTurn, metadata: Record<string, unknown>): void {
    if (!this.store.hasSession(turn.sessionId)) return;
    const session = this.store.session(turn.sessionId);
    const message = this.store.addMessage({
      session_id: turn.sessionId,
      role: "assistant",
      content: turn.text,
      author_agent_id: session.agent_id,
      blocks: turn.blocks,
      metadata,
    });
    this.push({ type: "agent_response", payload: { ...message, ...replyTo(turn.requestId) } }, turn.sessionId);
    this.inboxChanged(turn.sessionId, false);
  }
}

/** The request id a reply carries back, when the message had one. */
function replyTo(requestId: string | undefined): Record<string, string> {
  return requestId ? { request_id: requestId } : {};
}

function kindOf(name: string): string {
  if (/\.(png|jpe?g|gif|webp|bmp|tiff?|heic|heif)$/i.test(name)) return "image";
  if (/\.pdf$/i.test(name)) return "pdf";
  if (/\.mp4$/i.test(name)) return "video";
  return "file";
}

/** The demo agent's answer: it thinks, looks something up, then writes token by token. */
export function demoTurn(prompt: string): ScriptedChunk[] {
  const quoted = prompt.length > 80 ? `${prompt.slice(0, 80)}…` : prompt;
  const answer = `You asked: *${quoted}*\n\nThis is the **stand-in server** answering. Here is what I would do:\n\n1. Read what is in the workspace.\n2. Make the change.\n3. Run the tests.\n\n\`\`\`sh\nnpm test\n\`\`\``;
  const tokens = answer.match(/\s*\S+/g) ?? [answer];
  return [
    { type: "status", metadata: { stage: "thinking" } },
    { type: "tool_use_start", content: "workspace_bash", metadata: { input: { command: "ls" } } },
    { type: "tool_use_done", metadata: { full_result: { stdout: "README.md\nsrc\n", exit_code: 0 } } },
    { type: "content_start" },
    ...tokens.map((token) => ({ type: "content_delta", content: token })),
    { type: "complete", metadata: {} },
  ];
}
