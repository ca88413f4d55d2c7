import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo, Socket } from "node:net";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";
import { chromium, type Browser } from "playwright-core";
import { build } from "vite";

const uiRoot = resolve(__dirname, "..");

/** The application's own policy, as the shell sends it with the entry page. */
export const APP_POLICY: string = JSON.parse(
  readFileSync(resolve(uiRoot, "..", "config", "app.json"), "utf8"),
).security.policy;

/**
 * Builds the front end with the production configuration into a temporary
 * folder, with the test pages, so the shipped dist/ never holds them.
 */
export async function buildFrontEnd(): Promise<{ dir: string; remove: () => void }> {
  const dir = mkdtempSync(join(tmpdir(), "ovra-ui-e2e-"));
  const configFile = resolve(uiRoot, "vite.config.ts");
  // The entry exactly as shipped, then the test pages beside it in a build of
  // their own, so they cannot change how the entry's files are split.
  await build({ root: uiRoot, configFile, logLevel: "warn", build: { outDir: dir, emptyOutDir: true } });
  await build({
    root: uiRoot,
    configFile,
    logLevel: "warn",
    build: {
      outDir: dir,
      emptyOutDir: false,
      rolldownOptions: {
        input: {
          realtime: resolve(uiRoot, "e2e", "realtime.html"),
          conversation: resolve(uiRoot, "e2e", "conversation.html"),
          feed: resolve(uiRoot, "e2e", "feed.html"),
        },
      },
    },
  });
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

const CONTENT_TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".woff": "font/woff",
  ".woff2": "font/woff2",
  ".png": "image/png",
  ".svg": "image/svg+xml",
};

export interface StaticSite {
  origin: string;
  close: () => Promise<void>;
}

/** Serves a folder on 127.0.0.1; every HTML page carries `policy(url)`. */
export async function serveFolder(dir: string, policy: (url: URL) => string): Promise<StaticSite> {
  const server = createServer((request, response) => {
    const url = new URL(request.url ?? "/", "http://127.0.0.1");
    const relative = url.pathname === "/" ? "index.html" : decodeURIComponent(url.pathname.slice(1));
    const file = normalize(join(dir, relative));
    if (!file.startsWith(dir + sep) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
      response.writeHead(404).end();
      return;
    }
    const type = CONTENT_TYPES[extname(file)] ?? "application/octet-stream";
    const headers: Record<string, string> = { "Content-Type": type, "Cache-Control": "no-store" };
    if (type.startsWith("text/html")) headers["Content-Security-Policy"] = policy(url);
    response.writeHead(200, headers).end(readFileSync(file));
  });
  const port = await listen(server, 0);
  return { origin: `http://127.0.0.1:${port}`, close: () => closeServer(server) };
}

function listen(server: Server, port: number): Promise<number> {
  return new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => {
      server.off("error", fail);
      done((server.address() as AddressInfo).port);
    });
  });
}

function closeServer(server: Server): Promise<void> {
  return new Promise((done) => server.close(() => done()));
}

const WEBSOCKET_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

function textFrame(text: string): Buffer {
  const payload = Buffer.from(text, "utf8");
  const length = payload.length;
  const head =
    length < 126
      ? Buffer.from([0x81, length])
      : length < 65536
        ? Buffer.from([0x81, 126, length >> 8, length & 0xff])
        : Buffer.concat([Buffer.from([0x81, 127]), bigLength(length)]);
  return Buffer.concat([head, payload]);
}

function bigLength(length: number): Buffer {
  const buffer = Buffer.alloc(8);
  buffer.writeBigUInt64BE(BigInt(length));
  return buffer;
}

/**
 * A stand-in for the server's realtime endpoint: a minimal WebSocket server
 * that greets each socket with "connection_ack" and answers pings. It can be
 * killed (every connection torn down, the port closed) and started again on
 * the same port.
 */
export class RealtimeServer {
  port = 0;
  readonly paths: string[] = [];
  private server: Server | null = null;
  private readonly connections = new Set<Socket>();

  async start(): Promise<void> {
    const server = createServer((_request, response) => response.writeHead(426).end());
    server.on("upgrade", (request, socket) => this.accept(request, socket as Socket));
    this.port = await listen(server, this.port);
    this.server = server;
  }

  async kill(): Promise<void> {
    const server = this.server;
    this.server = null;
    for (const socket of this.connections) socket.destroy();
    this.connections.clear();
    if (server) await closeServer(server);
  }

  private accept(request: IncomingMessage, socket: Socket): void {
    const key = request.headers["sec-websocket-key"];
    if (typeof key !== "string") {
      socket.destroy();
      return;
    }
    const accept = createHash("sha1").update(key + WEBSOCKET_GUID).digest("base64");
    socket.write(
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
        `Sec-WebSocket-Accept: ${accept}\r\n\r\n`,
    );
    this.connections.add(socket);
    this.paths.push(request.url ?? "");
    socket.on("close", () => this.connections.delete(socket));
    socket.on("error", () => socket.destroy());
    const send = (message: unknown) => socket.write(textFrame(JSON.stringify(message)));
    send({ type: "connection_ack", payload: {} });

    let pending = Buffer.alloc(0);
    socket.on("data", (chunk: Buffer) => {
      pending = Buffer.concat([pending, chunk]);
      for (;;) {
        const frame = readClientFrame(pending);
        if (!frame) break;
        pending = pending.subarray(frame.size);
        if (frame.opcode === 0x8) {
          socket.end(Buffer.from([0x88, 0]));
          return;
        }
        if (frame.opcode !== 0x1) continue;
        const message = JSON.parse(frame.payload.toString("utf8"));
        if (message.type === "ping") send({ type: "pong", payload: {} });
      }
    });
  }
}

// Client frames are always masked; large or fragmented frames never occur here.
function readClientFrame(data: Buffer): { opcode: number; payload: Buffer; size: number } | null {
  if (data.length < 2) return null;
  const opcode = data[0]! & 0x0f;
  let length = data[1]! & 0x7f;
  let offset = 2;
  if (length === 126) {
    if (data.length < 4) return null;
    length = data.readUInt16BE(2);
    offset = 4;
  } else if (length === 127) {
    if (data.length < 10) return null;
    length = Number(data.readBigUInt64BE(2));
    offset = 10;
  }
  if (data.length < offset + 4 + length) return null;
  const mask = data.subarray(offset, offset + 4);
  const payload = Buffer.from(data.subarray(offset + 4, offset + 4 + length));
  for (let index = 0; index < payload.length; index += 1) payload[index]! ^= mask[index % 4]!;
  return { opcode, payload, size: offset + 4 + length };
}

/** Debian's Chromium from the PATH; no browser is ever downloaded. */
export async function launchChromium(): Promise<Browser> {
  const executablePath = execFileSync("which", ["chromium"], { encoding: "utf8" }).trim();
  const runningAsRoot = typeof process.getuid === "function" && process.getuid() === 0;
  return chromium.launch({
    executablePath,
    headless: true,
    args: runningAsRoot ? ["--no-sandbox"] : [],
    timeout: 30000,
  });
}
