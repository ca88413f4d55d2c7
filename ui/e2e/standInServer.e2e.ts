import { expect, test } from "vitest";
import { useStandInSite } from "./harness";

// Inside the app "/api" rides the agent link; here the page's own origin serves it.
const site = useStandInSite({ resetEachTest: false });

test("the built client's page reaches the stand-in server on its own origin", async () => {
  const page = await site.browser.newPage();
  await page.goto(`${site.server.origin}/index.html`);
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
  const received = (await site.server.controls.received()).requests.map((request) => `${request.method} ${request.path}`);
  expect(received).toEqual(expect.arrayContaining(["GET /api/me", "GET /api/ws"]));
  await page.close();
}, 30000);
