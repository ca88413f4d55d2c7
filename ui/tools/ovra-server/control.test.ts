// @vitest-environment node
import { describe, expect, test } from "vitest";
import { useStandInServer } from "./testing/standInServer";

const stand = useStandInServer();

const post = (path: string, body: unknown, headers: Record<string, string> = {}) =>
  fetch(`${stand.server.origin}/api${path}`, { method: "POST", headers: { "Content-Type": "application/json", ...headers }, body: JSON.stringify(body) });

describe("the control surface", () => {
  test("a held POST waits until released, then is answered as usual", async () => {
    await stand.server.controls.reply({ operation: "settleApproval", hold: true, times: 1 });
    let settled = false;
    const decision = post("/approvals/approval-fado/approve", {}).then((response) => {
      settled = true;
      return response;
    });
    await expect.poll(async () => (await stand.server.controls.held()).length).toBe(1);
    expect(await stand.server.controls.held()).toEqual([{ id: expect.any(Number), method: "POST", path: "/api/approvals/approval-fado/approve" }]);
    expect(settled).toBe(false);
    expect(await stand.server.controls.release()).toMatchObject({ released: 1 });
    expect(await (await decision).json()).toEqual({ settled: "approved" });
  });

  test("a dropped request fails in the client without an answer", async () => {
    await stand.server.controls.reply({ method: "GET", path: "/api/me", drop: true, times: 1 });
    await expect(fetch(`${stand.server.origin}/api/me`)).rejects.toThrow();
    expect((await fetch(`${stand.server.origin}/api/me`)).status).toBe(200);
  });

  test("a delayed reply takes at least its delay", async () => {
    await stand.server.controls.reply({ operation: "getInbox", delay_ms: 300, times: 1 });
    const started = Date.now();
    expect((await fetch(`${stand.server.origin}/api/inbox`)).status).toBe(200);
    expect(Date.now() - started).toBeGreaterThanOrEqual(290);
  });

  test("what the server received is read back with the operation it addressed", async () => {
    await post("/sessions/session-trip/messages", { content: "Hello" }, { "X-API-Key": "ovra-demo-key", "Accept-Language": "es" });
    const [request] = (await stand.server.controls.received()).requests;
    expect(request).toEqual({
      method: "POST",
      path: "/api/sessions/session-trip/messages",
      query: "",
      operation: "sendMessage",
      headers: { "accept-language": "es", "content-type": "application/json", "x-api-key": "ovra-demo-key" },
      body: { content: "Hello" },
    });
  });

  test("a reset brings the demo data back", async () => {
    await fetch(`${stand.server.origin}/api/sessions/session-trip`, { method: "DELETE" });
    expect((await fetch(`${stand.server.origin}/api/sessions/session-trip`)).status).toBe(404);
    await stand.server.controls.reset();
    expect((await fetch(`${stand.server.origin}/api/sessions/session-trip`)).status).toBe(200);
  });

  test.each([
    ["/reply", { status: 500 }],
    ["/reply", { operation: "getMe" }],
    ["/reply", { operation: "getMe", status: 42 }],
    ["/turn", { chunks: [{ content: "no type" }] }],
    ["/push", { message: { payload: {} } }],
    ["/refuse", { code: 12 }],
    ["/auth", { session: "maybe" }],
  ])("POST %s refuses %j", async (path, body) => {
    const response = await fetch(stand.server.control + path, { method: "POST", body: JSON.stringify(body) });
    expect(response.status).toBe(400);
    expect((await response.json()).ok).toBe(false);
  });

  test("is not reachable from the client's origin", async () => {
    await stand.server.controls.reply({ operation: "getMe", status: 500, times: 1 });
    for (const path of ["/reset", "/api/reset", "/api/control/reset"]) {
      expect((await fetch(stand.server.origin + path, { method: "POST", body: "{}" })).status).toBe(404);
    }
    // The rule set before is still there.
    expect((await fetch(`${stand.server.origin}/api/me`)).status).toBe(500);
  });
});
