import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";
import { chromium, type Browser } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, beforeEach } from "vitest";
import { startStandInServer, type StandInServer } from "../tools/ovra-server/testing/standInServer";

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
          shell: resolve(uiRoot, "e2e", "shell.html"),
          panel: resolve(uiRoot, "e2e", "panel.html"),
          speech: resolve(uiRoot, "e2e", "speech.html"),
          views: resolve(uiRoot, "e2e", "views.html"),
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

/** Debian's Chromium from the PATH; no browser is ever downloaded. */
export async function launchChromium(extraArgs: readonly string[] = []): Promise<Browser> {
  const executablePath = execFileSync("which", ["chromium"], { encoding: "utf8" }).trim();
  const runningAsRoot = typeof process.getuid === "function" && process.getuid() === 0;
  return chromium.launch({
    executablePath,
    headless: true,
    args: [...(runningAsRoot ? ["--no-sandbox"] : []), ...extraArgs],
    timeout: 30000,
  });
}

export interface StandInSiteOptions {
  /** Passed to the stand-in server, e.g. how slowly it streams a reply. */
  tokenDelayMs?: number;
  /** Extra Chromium switches. */
  browserArgs?: readonly string[];
  /** Runs on the built folder before the server starts serving it, e.g. to add a page. */
  afterBuild?: (dir: string) => Promise<void>;
  /** Whether every test starts from the demo data; on unless a file asks otherwise. */
  resetEachTest?: boolean;
}

/**
 * For a browser test file: builds the front end, serves it from the stand-in server and
 * launches Chromium before its tests, and closes all three after them. The stand-in serves
 * the test pages itself, so the page's own transport reaches it on the page's origin: the
 * page runs under the application's policy with only that origin added for connections,
 * and nothing else relaxed. Read `.server` and `.browser` inside the tests.
 */
export function useStandInSite(options: StandInSiteOptions = {}): {
  readonly server: StandInServer;
  readonly browser: Browser;
} {
  let built: Awaited<ReturnType<typeof buildFrontEnd>> | undefined;
  let server: StandInServer | undefined;
  let browser: Browser | undefined;
  beforeAll(async () => {
    built = await buildFrontEnd();
    await options.afterBuild?.(built.dir);
    server = await startStandInServer({
      staticDir: built.dir,
      pagePolicy: APP_POLICY.replace("connect-src ", "connect-src 'self' "),
      tokenDelayMs: options.tokenDelayMs,
    });
    browser = await launchChromium(options.browserArgs);
  });
  afterAll(async () => {
    await browser?.close();
    await server?.close();
    built?.remove();
  });
  const site = {
    get server() {
      if (!server) throw new Error("the stand-in server is not started yet");
      return server;
    },
    get browser() {
      if (!browser) throw new Error("Chromium is not launched yet");
      return browser;
    },
  };
  if (options.resetEachTest ?? true) beforeEach(() => site.server.controls.reset());
  return site;
}
