import type { Browser } from "playwright-core";
import { afterAll, beforeAll, expect, test } from "vitest";
import { startStandInServer, type StandInServer } from "../tools/ovra-server/testing/standInServer";
import { APP_POLICY, buildFrontEnd, launchChromium } from "./harness";

let built: Awaited<ReturnType<typeof buildFrontEnd>>;
let server: StandInServer;
let browser: Browser;

beforeAll(async () => {
  built = await buildFrontEnd();
  // Inside the app "/api" rides the agent link; here the page's own origin serves it, so
  // the policy names the page's origin for connections and nothing else is relaxed.
  server = await startStandInServer({ staticDir: built.dir, pagePolicy: APP_POLICY.replace("connect-src ", "connect-src 'self' ") });
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  built?.remove();
});

test("the built client's page reaches the stand-in server on its own origin", async () => {
  const page = await browser.newPage();
  await page.goto(`${server.origin}/index.html`);
  const got = await page.evaluate(async () => {
    const me = await (await fetch("/api/me")).json();
    const socket = new WebSocket(`ws://${location.host}/api/ws?session_id=session-trip`);
    const first = await new Promise<string>((done, fail) => {
      socket.onmessage = (event) => done(JSON.parse(String(event.data)).type);
      socket.onerror = () => fail(new Error("no socket"));
    });
    socket.close();
    return { me: me.id, first };
  });
  expect(got).toEqual({ me: "user-ana", first: "connection_ack" });
  const received = (await server.controls.received()).requests.map((request) => `${request.method} ${request.path}`);
  expect(received).toEqual(expect.arrayContaining(["GET /api/me", "GET /api/ws"]));
  await page.close();
}, 30000);
