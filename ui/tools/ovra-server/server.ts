import { randomBytes } from "node:crypto";
import { readFileSync, statSync } from "node:fs";
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo, Socket } from "node:net";
import { extname, join, normalize, sep } from "node:path";
import { WebSocketServer, type WebSocket } from "ws";
import { controlRoutes, type ControlState } from "./control";
import { DEMO_API_KEY, DEMO_SESSION_COOKIE, demoData, type DemoData } from "./demoData";
import { cookie, failureReply, HttpFailure, parseJson, readBody, send, type Reply } from "./http";
import { matchRoute, type RouteMethod } from "../../client/api/routes.js";
import { RealtimeHub } from "./realtime";
import { Recorder } from "./recorder";
import { handlers } from "./rest";
import { acceptTranscription } from "./speech";
import { Store } from "./store";
import { acceptTerminal } from "./terminal";

export interface OvraServerOptions {
  /** Port of the server the client talks to; 0 (the default) picks a free one. */
  port?: number;
  /** Port of the control surface; 0 (the default) picks a free one. */
  controlPort?: number;
  host?: string;
  /** Milliseconds between two streamed tokens; 0 streams as fast as possible. */
  tokenDelayMs?: number;
  /** Serves this folder (a built client) at every path outside "/api". */
  staticDir?: string;
  /** The Content-Security-Policy sent with every HTML page of `staticDir`. */
  pagePolicy?: string;
  /** Starts from this data instead of the demo account. */
  data?: () => DemoData;
}

export interface OvraServer {
  /** "http://127.0.0.1:PORT": what the client (or the stand-in agent's upstream) uses. */
  origin: string;
  /** The control surface's origin, on a port of its own. */
  control: string;
  store: Store;
  hub: RealtimeHub;
  recorder: Recorder;
  close: () => Promise<void>;
}

const CONTENT_TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".json": "application/json",
  ".woff": "font/woff",
  ".woff2": "font/woff2",
  ".png": "image/png",
  ".svg": "image/svg+xml",
};

const SOCKET_PATHS = new Set(["/api/ws", "/api/transcribe/stream", "/api/ws/terminal"]);

export async function startOvraServer(options: OvraServerOptions = {}): Promise<OvraServer> {
  const host = options.host ?? "127.0.0.1";
  const store = new Store(options.data?.() ?? demoData());
  const recorder = new Recorder();
  const hub = new RealtimeHub(store, recorder, options.tokenDelayMs ?? 0);
  const state: ControlState = {
    rules: [],
    held: new Map(),
    nextId: 1,
    auth: { anonymous: true, session: "valid", refresh: "ok", token: randomBytes(12).toString("hex") },
    transcribeRefusal: null,
    store,
    hub,
    recorder,
    sockets: new Map([
      ["realtime", new Set<WebSocket>()],
      ["transcribe", new Set<WebSocket>()],
      ["terminal", new Set<WebSocket>()],
    ]),
    reset: () => store.reset(options.data?.() ?? demoData()),
  };

  /** Who is asking: the person, or a 401 when the credentials do not hold. */
  const authenticate = (request: IncomingMessage, url: URL): void => {
    const key = request.headers["x-api-key"] ?? url.searchParams.get("api_key") ?? undefined;
    if (key !== undefined && key !== "") {
      if (key !== DEMO_API_KEY) throw new HttpFailure(401, "Invalid API key");
      return;
    }
    const session = cookie(request, DEMO_SESSION_COOKIE);
    if (session !== undefined) {
      if (session !== state.auth.token || state.auth.session !== "valid") throw new HttpFailure(401, "Session expired");
      return;
    }
    // Without credentials the caller is the agent's own link (it signs the person in).
    if (!state.auth.anonymous || state.auth.session !== "valid") throw new HttpFailure(401, "Not signed in");
  };

  const signIn = (request: IncomingMessage, url: URL): Reply => {
    const path = url.pathname;
    if (path === "/api/auth/me" && request.method === "GET") {
      authenticate(request, url);
      return { status: 200, body: store.data.user };
    }
    if (path === "/api/auth/refresh" && request.method === "POST") {
      if (state.auth.refresh === "refused") throw new HttpFailure(401, "Session refused");
      if (state.auth.refresh === "error") throw new HttpFailure(503, "Sign-in service unavailable");
      state.auth.session = "valid";
      state.auth.token = randomBytes(12).toString("hex");
      return {
        status: 200,
        body: store.data.user,
        headers: { "Set-Cookie": `${DEMO_SESSION_COOKIE}=${state.auth.token}; Path=/; HttpOnly; SameSite=Lax` },
      };
    }
    throw new HttpFailure(405, "Method Not Allowed");
  };

  const api = async (request: IncomingMessage, response: ServerResponse, url: URL): Promise<void> => {
    const method = request.method ?? "GET";
    const path = url.pathname.slice("/api".length) || "/";
    const match = matchRoute(method, path);
    const raw = await readBody(request);
    const contentType = request.headers["content-type"] ?? "";
    let recordedBody: unknown = raw.length === 0 ? undefined : contentType.includes("json") ? safeJson(raw) : { bytes: raw.length };
    recorder.request(method, url, match?.name ?? null, request.headers, recordedBody);

    const rule = takeRule(state, method, url.pathname, match?.name ?? null);
    if (rule) {
      if (rule.delay_ms) await new Promise((done) => setTimeout(done, rule.delay_ms));
      if (rule.hold) {
        const id = state.nextId++;
        await new Promise<void>((release) => {
          state.held.set(id, { method, path: url.pathname, release });
          request.socket.once("close", () => {
            state.held.delete(id);
            release();
          });
        });
        if (response.destroyed) return;
      }
      if (rule.drop) {
        request.socket.destroy();
        return;
      }
      if (rule.status !== undefined && !rule.lose) {
        send(response, { status: rule.status, body: rule.body, headers: rule.headers ?? {} });
        return;
      }
    }

    let reply: Reply;
    try {
      if (url.pathname.startsWith("/api/auth/")) reply = signIn(request, url);
      else {
        authenticate(request, url);
        // A call made for an agent names it in a header; an agent the server no longer
        // knows is refused as the client expects, so that it forgets the stored one.
        const actingAgent = request.headers["x-ovra-agent"];
        if (typeof actingAgent === "string" && actingAgent !== "") store.agent(actingAgent);
        if (!match) throw knownPath(path) ? new HttpFailure(405, "Method Not Allowed") : new HttpFailure(404, "Not Found");
        else if (match.route.kind === "socket") throw new HttpFailure(426, "Upgrade Required");
        else {
          const handler = handlers[match.name];
          if (!handler) throw new HttpFailure(501, `The stand-in server does not serve ${match.name} yet`);
          const body = contentType.includes("multipart/") ? undefined : parseJson(raw);
          recordedBody = body;
          reply = await handler({
            params: match.parameters,
            query: url.searchParams,
            body,
            raw,
            headers: request.headers,
            store,
            startTurn: (message, requestId) => hub.startTurn(message, requestId),
            inboxChanged: (sessionId, read) => hub.inboxChanged(sessionId, read),
          });
        }
      }
    } catch (error) {
      reply = error instanceof HttpFailure ? failureReply(error) : { status: 500, body: { detail: String(error) } };
    }
    if (rule?.lose) {
      // Served, but its answer never arrives: the scripted status in its place, or nothing at all.
      if (rule.status !== undefined) send(response, { status: rule.status, body: rule.body, headers: rule.headers ?? {} });
      else request.socket.destroy();
      return;
    }
    send(response, reply);
  };

  const serveStatic = (request: IncomingMessage, response: ServerResponse, url: URL): void => {
    const dir = options.staticDir;
    const relative = url.pathname === "/" ? "index.html" : decodeURIComponent(url.pathname.slice(1));
    const file = dir ? normalize(join(dir, relative)) : "";
    if (!dir || request.method !== "GET" || !file.startsWith(dir + sep) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
      send(response, { status: 404, body: { detail: "Not Found" } });
      return;
    }
    const type = CONTENT_TYPES[extname(file)] ?? "application/octet-stream";
    const headers: Record<string, string> = { "Content-Type": type };
    if (options.pagePolicy && type.startsWith("text/html")) headers["Content-Security-Policy"] = options.pagePolicy;
    send(response, { status: 200, bytes: readFileSync(file), headers });
  };

  const server = createServer((request, response) => {
    const url = new URL(request.url ?? "/", "http://stand-in");
    const work = url.pathname === "/api" || url.pathname.startsWith("/api/") ? api(request, response, url) : Promise.resolve(serveStatic(request, response, url));
    work.catch((error: unknown) => {
      const reply = error instanceof HttpFailure ? failureReply(error) : { status: 500, body: { detail: String(error) } };
      send(response, reply);
    });
  });

  const sockets = new WebSocketServer({ noServer: true });
  server.on("upgrade", (request: IncomingMessage, socket: Socket, head: Buffer) => {
    const url = new URL(request.url ?? "/", "http://stand-in");
    recorder.request("GET", url, null, request.headers, undefined);
    const refuse = (status: number, text: string) => {
      socket.end(`HTTP/1.1 ${status} ${text}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n`);
    };
    if (!SOCKET_PATHS.has(url.pathname)) return refuse(404, "Not Found");
    let refusal: HttpFailure | null = null;
    try {
      authenticate(request, url);
    } catch (error) {
      refusal = error as HttpFailure;
    }
    // The realtime socket tells a refusal by close code, which the client treats as final.
    if (refusal && url.pathname !== "/api/ws") return refuse(401, "Unauthorized");
    sockets.handleUpgrade(request, socket, head, (ws) => {
      if (refusal) {
        ws.close(4403, refusal.detail);
        return;
      }
      const kind = url.pathname === "/api/ws" ? "realtime" : url.pathname === "/api/ws/terminal" ? "terminal" : "transcribe";
      const open = state.sockets.get(kind)!;
      open.add(ws);
      ws.on("close", () => open.delete(ws));
      if (kind === "realtime") hub.accept(ws, url);
      else if (kind === "terminal") acceptTerminal(ws, url, recorder);
      else acceptTranscription(ws, url, recorder, () => state.transcribeRefusal);
    });
  });

  const control = createServer((request, response) => {
    void controlRoutes(state, request, response);
  });

  const port = await listen(server, options.port ?? 0, host);
  const controlPort = await listen(control, options.controlPort ?? 0, host);
  return {
    origin: `http://${host}:${port}`,
    control: `http://${host}:${controlPort}`,
    store,
    hub,
    recorder,
    close: async () => {
      for (const held of state.held.values()) held.release();
      for (const open of state.sockets.values()) for (const ws of open) ws.terminate();
      sockets.close();
      server.closeAllConnections();
      control.closeAllConnections();
      await Promise.all([closeServer(server), closeServer(control)]);
    },
  };
}

const METHODS: RouteMethod[] = ["GET", "POST", "PUT", "PATCH", "DELETE"];

/** Whether some route serves this path with another method (a 405 rather than a 404). */
function knownPath(path: string): boolean {
  return METHODS.some((method) => matchRoute(method, path) !== null);
}

function safeJson(bytes: Buffer): unknown {
  try {
    return JSON.parse(bytes.toString("utf8"));
  } catch {
    return { malformed: bytes.toString("utf8").slice(0, 200) };
  }
}

function takeRule(state: ControlState, method: string, path: string, operation: string | null) {
  const index = state.rules.findIndex(
    (rule) =>
      (rule.method === undefined || rule.method.toUpperCase() === method) &&
      (rule.path === undefined || rule.path === path) &&
      (rule.operation === undefined || rule.operation === operation),
  );
  if (index === -1) return null;
  const rule = state.rules[index]!;
  if (rule.times !== undefined) {
    rule.times -= 1;
    if (rule.times <= 0) state.rules.splice(index, 1);
  }
  return rule;
}

function listen(server: Server, port: number, host: string): Promise<number> {
  return new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(port, host, () => {
      server.off("error", fail);
      done((server.address() as AddressInfo).port);
    });
  });
}

function closeServer(server: Server): Promise<void> {
  return new Promise((done) => server.close(() => done()));
}
