import { afterAll, beforeAll, beforeEach } from "vitest";
import { setTransport } from "../../../client/api/transport";
import { startOvraServer, type OvraServer, type OvraServerOptions } from "../server";

/** A client of the control surface, for tests of every kind. */
export class ControlClient {
  constructor(readonly origin: string) {}

  async call<T = Record<string, unknown>>(method: "GET" | "POST", path: string, body?: unknown): Promise<T> {
    const init: RequestInit = { method };
    if (body !== undefined) init.body = JSON.stringify(body);
    const response = await fetch(this.origin + path, init);
    const answer = (await response.json()) as T & { ok?: boolean; error?: string };
    if (!response.ok) throw new Error(`control ${path}: ${answer.error ?? response.status}`);
    return answer;
  }

  reset = () => this.call("POST", "/reset");
  reply = (rule: Record<string, unknown>) => this.call("POST", "/reply", rule);
  release = (id?: number) => this.call<{ released: number }>("POST", "/release", id === undefined ? {} : { id });
  held = async () => (await this.call<{ held: { id: number; method: string; path: string }[] }>("GET", "/held")).held;
  turn = (turn: Record<string, unknown>) => this.call("POST", "/turn", turn);
  push = async (message: { type: string; payload?: Record<string, unknown> }, sessionId?: string) =>
    (await this.call<{ sent: number }>("POST", "/push", { message, ...(sessionId ? { session_id: sessionId } : {}) })).sent;
  drop = async (sockets: "realtime" | "transcribe" | "terminal" | "all" = "realtime") =>
    (await this.call<{ dropped: number }>("POST", "/drop", { sockets })).dropped;
  refuse = (code: number | null, reason?: string) => this.call("POST", "/refuse", { code, reason });
  usage = (enabled: boolean) => this.call("POST", "/usage", { enabled });
  role = (role: "admin" | "member") => this.call("POST", "/role", { role });
  auth = (settings: { anonymous?: boolean; session?: "valid" | "expired"; refresh?: "ok" | "refused" | "error" }) =>
    this.call<{ cookie: string }>("POST", "/auth", settings);
  received = () =>
    this.call<{
      requests: { method: string; path: string; query: string; operation: string | null; headers: Record<string, string>; body: unknown }[];
      frames: { socket: string; path: string; message: unknown }[];
    }>("GET", "/received");
}

export interface StandInServer extends OvraServer {
  controls: ControlClient;
}

/** Starts the stand-in server in this process (Vitest, or the Chromium tests' runner). */
export async function startStandInServer(options: OvraServerOptions = {}): Promise<StandInServer> {
  const server = await startOvraServer(options);
  return Object.assign(server, { controls: new ControlClient(server.control) });
}

/**
 * A transport for the web client's own code running in Node: fetch and WebSocket against
 * the stand-in's origin, so a test drives the real client modules against the real server.
 */
export async function nodeTransport(origin: string) {
  const { WebSocket } = await import("ws");
  const socketOrigin = origin.replace(/^http/, "ws");
  return {
    fetch: (url: string, init: RequestInit = {}) => fetch(origin + url, init),
    WebSocket: function (path: string) {
      return new WebSocket(socketOrigin + path);
    } as unknown as new (path: string) => globalThis.WebSocket,
  };
}

/**
 * For a Vitest file: starts one server before its tests, resets it to the demo data before
 * each, and closes it after them. Read `.server` inside the tests.
 */
export function useStandInServer(options: OvraServerOptions & { clientTransport?: boolean } = {}): { readonly server: StandInServer } {
  let started: StandInServer | null = null;
  beforeAll(async () => {
    started = await startStandInServer(options);
    if (options.clientTransport) setTransport(await nodeTransport(started.origin));
  });
  afterAll(() => started?.close());
  beforeEach(() => started?.controls.reset());
  return {
    get server() {
      if (!started) throw new Error("the stand-in server is not started yet");
      return started;
    },
  };
}
