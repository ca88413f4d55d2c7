import type { IncomingMessage, ServerResponse } from "node:http";
import type { WebSocket } from "ws";
import type { Approval } from "./demoData";
import { HttpFailure, isPlainObject, parseJson, readBody, send, type Reply } from "./http";
import type { RealtimeHub, ScriptedTurn } from "./realtime";
import type { Recorder } from "./recorder";
import { setDemoRole, setUsageEnabled } from "./ops/people";
import type { Store } from "./store";
import { steerWhatsApp } from "./ops/whatsapp";
import { teammateSentCode } from "./ops/teamAgentSettings";
import { applyBridge } from "./ops/bridge";
import { steerConnection } from "./ops/connections";

/** A scripted REST reply; every given field must match; the first matching rule wins. */
export interface ReplyRule {
  method?: string;
  /** The full path, "/api/..." without the query. */
  path?: string;
  operation?: string;
  status?: number;
  body?: unknown;
  headers?: Record<string, string>;
  delay_ms?: number;
  /** Used up after this many requests; absent: stands until reset. */
  times?: number;
  /** Holds the request until released (then answers as scripted, or as usual). */
  hold?: boolean;
  /** Cuts the connection without an answer. */
  drop?: boolean;
  /**
   * Serves the request as usual, then answers `status` in its place, or cuts the connection
   * without one: the change is made, its answer lost. (Browsers send a request again when a
   * kept-alive connection is cut before the answer, so browser tests give a status.)
   */
  lose?: boolean;
}

export interface ControlState {
  rules: ReplyRule[];
  held: Map<number, { method: string; path: string; release: () => void }>;
  nextId: number;
  auth: { anonymous: boolean; session: "valid" | "expired"; refresh: "ok" | "refused" | "error"; token: string };
  transcribeRefusal: Record<string, unknown> | null;
  store: Store;
  hub: RealtimeHub;
  recorder: Recorder;
  sockets: Map<"realtime" | "transcribe" | "terminal", Set<WebSocket>>;
  reset: () => void;
}

type Route = (state: ControlState, body: Record<string, unknown>) => Reply;

const ok = (extra: Record<string, unknown> = {}): Reply => ({ status: 200, body: { ok: true, ...extra } });

function optionalNumber(body: Record<string, unknown>, key: string): number | undefined {
  const value = body[key];
  if (value === undefined) return undefined;
  if (typeof value !== "number" || !Number.isFinite(value) || value < 0) throw new HttpFailure(400, `${key} must be a number`);
  return value;
}

/**
 * The test control surface, on a port of its own so the page can never reach it. Every
 * route takes and answers JSON; see the README beside this file.
 */
const ROUTES: Record<string, Route> = {
  "GET /health": () => ok(),
  "POST /reset": (state) => {
    state.rules = [];
    for (const held of state.held.values()) held.release();
    state.held.clear();
    state.auth = { ...state.auth, anonymous: true, session: "valid", refresh: "ok" };
    state.transcribeRefusal = null;
    state.hub.reset();
    state.recorder.clear();
    state.reset();
    return ok();
  },
  "POST /reply": (state, body) => {
    const rule: ReplyRule = {};
    for (const key of ["method", "path", "operation"] as const) {
      if (body[key] !== undefined) {
        if (typeof body[key] !== "string") throw new HttpFailure(400, `${key} must be text`);
        rule[key] = body[key] as string;
      }
    }
    if (rule.method === undefined && rule.path === undefined && rule.operation === undefined) {
      throw new HttpFailure(400, "A rule names a method, a path or an operation");
    }
    const status = optionalNumber(body, "status");
    if (status !== undefined) {
      if (!Number.isInteger(status) || status < 100 || status > 599) throw new HttpFailure(400, "status must be an HTTP status");
      rule.status = status;
    }
    if ("body" in body) rule.body = body.body;
    if (isPlainObject(body.headers)) rule.headers = body.headers as Record<string, string>;
    const delay = optionalNumber(body, "delay_ms");
    if (delay !== undefined) rule.delay_ms = delay;
    const times = optionalNumber(body, "times");
    if (times !== undefined && times > 0) rule.times = times;
    if (body.hold === true) rule.hold = true;
    if (body.drop === true) rule.drop = true;
    if (body.lose === true) rule.lose = true;
    if (rule.status === undefined && !rule.hold && !rule.drop && !rule.lose && rule.delay_ms === undefined) {
      throw new HttpFailure(400, "A rule answers a status, holds, drops, loses or delays");
    }
    state.rules.push(rule);
    return ok();
  },
  "GET /held": (state) => ok({ held: [...state.held.entries()].map(([id, held]) => ({ id, method: held.method, path: held.path })) }),
  "POST /release": (state, body) => {
    const id = optionalNumber(body, "id");
    let released = 0;
    for (const [heldId, held] of [...state.held.entries()]) {
      if (id !== undefined && heldId !== id) continue;
      state.held.delete(heldId);
      held.release();
      released += 1;
    }
    return ok({ released });
  },
  "POST /turn": (state, body) => {
    if (!Array.isArray(body.chunks) || body.chunks.some((chunk) => !isPlainObject(chunk) || typeof chunk.type !== "string")) {
      throw new HttpFailure(400, "chunks must be a list of {type, content, metadata, delay_ms}");
    }
    if (body.session_id !== undefined && typeof body.session_id !== "string") throw new HttpFailure(400, "session_id must be text");
    const turn: ScriptedTurn = { chunks: body.chunks as ScriptedTurn["chunks"] };
    if (typeof body.session_id === "string") turn.session_id = body.session_id;
    const dropAfter = optionalNumber(body, "drop_after");
    if (dropAfter !== undefined) turn.drop_after = dropAfter;
    state.hub.script(turn);
    return ok();
  },
  "POST /push": (state, body) => {
    const message = body.message;
    if (!isPlainObject(message) || typeof message.type !== "string") throw new HttpFailure(400, "message must be {type, payload}");
    if (message.payload !== undefined && !isPlainObject(message.payload)) throw new HttpFailure(400, "payload must be an object");
    const sessionId = typeof body.session_id === "string" ? body.session_id : undefined;
    return ok({ sent: state.hub.push(message as { type: string; payload?: Record<string, unknown> }, sessionId) });
  },
  "POST /bridge": (state, body) => {
    const frame = applyBridge(state.store, body.type, body.payload);
    return ok({ sent: state.hub.push(frame) });
  },
  "POST /drop": (state, body) => {
    const which = body.sockets ?? "realtime";
    if (which !== "realtime" && which !== "transcribe" && which !== "terminal" && which !== "all") {
      throw new HttpFailure(400, 'sockets is "realtime", "transcribe", "terminal" or "all"');
    }
    let dropped = 0;
    for (const [kind, open] of state.sockets) {
      if (which !== "all" && which !== kind) continue;
      for (const ws of open) {
        ws.terminate();
        dropped += 1;
      }
      open.clear();
    }
    state.hub.drop();
    return ok({ dropped });
  },
  "POST /refuse": (state, body) => {
    const code = body.code;
    if (code !== null && (typeof code !== "number" || !Number.isInteger(code) || code < 1000 || code > 4999)) {
      throw new HttpFailure(400, "code is a WebSocket close code or null");
    }
    state.hub.refuse(code as number | null, typeof body.reason === "string" ? body.reason : "Refused");
    return ok();
  },
  "POST /auth": (state, body) => {
    if (body.anonymous !== undefined) {
      if (typeof body.anonymous !== "boolean") throw new HttpFailure(400, "anonymous must be true or false");
      state.auth.anonymous = body.anonymous;
    }
    if (body.session !== undefined) {
      if (body.session !== "valid" && body.session !== "expired") throw new HttpFailure(400, 'session is "valid" or "expired"');
      state.auth.session = body.session;
    }
    if (body.refresh !== undefined) {
      if (body.refresh !== "ok" && body.refresh !== "refused" && body.refresh !== "error") throw new HttpFailure(400, 'refresh is "ok", "refused" or "error"');
      state.auth.refresh = body.refresh;
    }
    return ok({ cookie: `ovra_session=${state.auth.token}` });
  },
  "POST /transcribe": (state, body) => {
    if (body.refusal !== null && !isPlainObject(body.refusal)) throw new HttpFailure(400, "refusal is an error body or null");
    state.transcribeRefusal = body.refusal as Record<string, unknown> | null;
    return ok();
  },
  "POST /approvals": (state, body) => {
    const approval = body.approval;
    if (!isPlainObject(approval) || typeof approval.id !== "string") throw new HttpFailure(400, "approval must be a record with an id");
    const approvals = state.store.data.approvals.filter((candidate) => candidate.id !== approval.id);
    approvals.push(approval as unknown as Approval);
    state.store.data.approvals = approvals;
    return ok();
  },
  "POST /whatsapp": (state, body) => ok(steerWhatsApp(state.store, body)),
  "POST /connection": (state, body) => ok({ connection: steerConnection(state.store, body) }),
  "POST /team-whatsapp/code-sent": (state, body) => {
    if (typeof body.agent_id !== "string") throw new HttpFailure(400, "agent_id names the team agent");
    if (!teammateSentCode(state.store.data, body.agent_id)) throw new HttpFailure(409, "No code is waiting for this agent");
    return ok();
  },
  "POST /usage": (state, body) => {
    if (typeof body.enabled !== "boolean") throw new HttpFailure(400, "enabled must be true or false");
    setUsageEnabled(state.store, body.enabled);
    return ok();
  },
  "POST /role": (state, body) => {
    if (body.role !== "admin" && body.role !== "member") throw new HttpFailure(400, 'role is "admin" or "member"');
    setDemoRole(state.store, body.role);
    return ok();
  },
  "GET /received": (state) => ok({ requests: state.recorder.requests, frames: state.recorder.frames }),
  "POST /received/clear": (state) => {
    state.recorder.clear();
    return ok();
  },
  "GET /state": (state) => ok({ data: state.store.data, realtime: state.hub.connections }),
};

export async function controlRoutes(state: ControlState, request: IncomingMessage, response: ServerResponse): Promise<void> {
  try {
    const url = new URL(request.url ?? "/", "http://control");
    const route = ROUTES[`${request.method} ${url.pathname}`];
    if (!route) throw new HttpFailure(404, "No such control route");
    const body = parseJson(await readBody(request)) ?? {};
    if (!isPlainObject(body)) throw new HttpFailure(400, "Expected a JSON object");
    send(response, route(state, body));
  } catch (error) {
    const failure = error instanceof HttpFailure ? error : new HttpFailure(500, String(error));
    send(response, { status: failure.status, body: { ok: false, error: failure.detail } });
  }
}
