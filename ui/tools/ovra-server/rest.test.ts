// @vitest-environment node
import { describe, expect, test } from "vitest";
import { DEMO_API_KEY } from "./demoData";
import { matchRoute, routes } from "../../client/api/routes.js";
import { handlers } from "./rest";
import { REPLY_EXAMPLES, shapeProblems } from "./testing/replyExamples";
import { useStandInServer } from "./testing/standInServer";

const stand = useStandInServer();

async function call(method: string, path: string, body?: unknown, headers: Record<string, string> = {}) {
  const init: RequestInit = { method, headers: { "Content-Type": "application/json", ...headers } };
  if (body !== undefined) init.body = typeof body === "string" ? body : JSON.stringify(body);
  const response = await fetch(`${stand.server.origin}/api${path}`, init);
  const text = await response.text();
  return { status: response.status, body: text === "" ? undefined : JSON.parse(text), headers: response.headers };
}

describe("reply shapes", () => {
  test.each(Object.entries(REPLY_EXAMPLES))("%s answers the shape of its example", async (_operation, example) => {
    const reply = await call(example.method, example.path, example.body);
    expect(reply.status).toBe(example.status ?? 200);
    expect(shapeProblems(reply.body, example.example)).toEqual([]);
  });

  test("every JSON operation the server serves has an example", () => {
    // Binary and multipart replies are checked by the speech and upload tests.
    const elsewhere = new Set([
      "synthesizeStream", "transcribeRaw", "uploadFiles", "fetchSessionMedia", "previewVoice", "uploadChannelFiles",
      "uploadAgentHomeFiles", "uploadHomeFiles", "downloadDeliverable", "fetchChannelMedia", "getMessagePrompt",
      "downloadFile", "downloadChannelFile", "downloadAgentHomeFile",
    ]);
    const unchecked = Object.keys(handlers).filter((operation) => !elsewhere.has(operation) && !(operation in REPLY_EXAMPLES));
    expect(unchecked).toEqual([]);
  });

  test("every operation served, and every example, is one of the client's routes", () => {
    const examples = Object.keys(REPLY_EXAMPLES).map((name) => name.split(" ")[0]!);
    expect([...Object.keys(handlers), ...examples].filter((operation) => !(operation in routes))).toEqual([]);
    for (const [name, example] of Object.entries(REPLY_EXAMPLES)) {
      expect(matchRoute(example.method, example.path.split("?")[0]!)?.name, name).toBe(name.split(" ")[0]);
    }
  });

  test("the shape check catches a missing field, an unnamed field and a wrong kind", () => {
    const example = { id: "", tags: [{ name: "", "note?": "" }] };
    expect(shapeProblems({ id: "a", tags: [{ name: "x" }] }, example)).toEqual([]);
    expect(shapeProblems({ tags: [] }, example)).toEqual(["reply.id is missing"]);
    expect(shapeProblems({ id: "a", tags: [{ name: "x", colour: "red" }] }, example)).toEqual(["reply.tags[0].colour is not a named field"]);
    expect(shapeProblems({ id: 3, tags: {} }, example)).toEqual(["reply.id is number, not string", "reply.tags is not a list"]);
  });
});

describe("refusals", () => {
  const cases: [string, string, string, unknown, number, string?][] = [
    ["an unknown route", "GET", "/no-such-thing", undefined, 404, "Not Found"],
    ["an unknown route under a known group", "GET", "/sessions/session-trip/nothing", undefined, 404],
    ["a known path with another method", "DELETE", "/inbox", undefined, 405],
    ["a malformed JSON body", "POST", "/sessions", "{not json", 400, "Malformed JSON body"],
    ["a body that is not an object", "PATCH", "/sessions/session-trip", "[1]", 400],
    ["an unknown session", "GET", "/sessions/session-gone/messages", undefined, 404, "Session not found"],
    ["an unknown agent", "GET", "/agents/agent-gone", undefined, 404, "Agent not found"],
    ["an empty title", "PATCH", "/sessions/session-trip", { title: " " }, 422],
    ["a limit out of range", "GET", "/sessions/session-log/messages?limit=0", undefined, 422],
    ["a cursor that is not an id", "GET", "/sessions/session-log/messages?before=abc", undefined, 422],
    ["a path out of the workspace", "GET", "/sessions/session-build/workspace/dir?path=../etc", undefined, 400],
    ["a missing file", "GET", "/sessions/session-build/workspace/content?path=nope.txt", undefined, 404],
    ["a pulse too frequent", "PUT", "/sessions/session-build/heartbeat", { enabled: true, cadence_minutes: 4, probe: { type: "file", value: "a" }, post_on: "change" }, 422],
    ["a notified list naming a stranger", "POST", "/channels/channel-launch/threads/thread-plan/notified", { op: "set", agent_ids: ["agent-forge"] }, 422],
    ["an unknown approval", "GET", "/approvals/approval-gone", undefined, 404],
    ["an unknown decision", "POST", "/approvals/approval-fado/maybe", undefined, 404],
    ["stopping a finished process", "POST", "/processes/process-test/stop", undefined, 409],
    ["speech without text", "POST", "/tts/stream", { text: "" }, 422],
    ["a socket address fetched as a request", "GET", "/ws/terminal", undefined, 426],
    ["an unknown channel's threads", "GET", "/channels/channel-gone/threads", undefined, 404],
    ["an unknown block", "GET", "/sessions/session-build/blocks/tool9", undefined, 404],
    ["a language the client has no catalog for", "PATCH", "/settings", { language: "fr" }, 422],
    ["an operation the stand-in does not serve yet", "GET", "/home/files", undefined, 501],
  ];
  test.each(cases)("%s is refused", async (_name, method, path, body, status, detail) => {
    const reply = await call(method, path, body);
    expect(reply.status).toBe(status);
    expect(typeof reply.body.detail).toBe("string");
    if (detail) expect(reply.body.detail).toBe(detail);
  });

  test("an unknown agent carries the code the client forgets a stored agent by", async () => {
    const gone = { detail: "Agent not found", code: "errors.agent_not_found" };
    expect((await call("GET", "/agents/agent-gone")).body).toEqual(gone);
    const actingFor = await call("GET", "/sessions", undefined, { "X-Ovra-Agent": "agent-gone" });
    expect([actingFor.status, actingFor.body]).toEqual([404, gone]);
    expect((await call("GET", "/sessions", undefined, { "X-Ovra-Agent": "agent-forge" })).status).toBe(200);
  });
});

describe("history pages", () => {
  test("the newest page comes first and 'before' walks back to the start", async () => {
    const pages = [];
    let before: number | undefined;
    for (;;) {
      const page = await call("GET", `/sessions/session-log/messages${before ? `?before=${before}` : ""}`);
      pages.push(page.body);
      if (!page.body.has_more) break;
      before = page.body.messages[0].id;
    }
    expect(pages.map((page) => page.messages.length)).toEqual([50, 50, 20]);
    const ids = pages.reverse().flatMap((page) => page.messages.map((message: { id: number }) => message.id));
    expect(ids).toEqual([...ids].sort((a, b) => a - b));
    expect(new Set(ids).size).toBe(120);
  });

  test("a page exactly as large as what is left says there is no more", async () => {
    const first = await call("GET", "/sessions/session-trip/messages?limit=4");
    expect(first.body.messages).toHaveLength(4);
    expect(first.body.has_more).toBe(false);
    const three = await call("GET", "/sessions/session-trip/messages?limit=3");
    expect(three.body.has_more).toBe(true);
  });
});

describe("approvals", () => {
  test("an approval is read fresh every time", async () => {
    const first = await call("GET", "/approvals/approval-fado");
    expect(first.headers.get("cache-control")).toBe("no-store");
    await call("POST", "/approvals/approval-fado/reject");
    expect((await call("GET", "/approvals/approval-fado")).body.status).toBe("rejected");
  });

  test("a decision settles once; the second answers 409", async () => {
    expect((await call("POST", "/approvals/approval-fado/approve")).body).toEqual({ settled: "approved" });
    expect((await call("GET", "/approvals/approval-fado")).body.status).toBe("applied");
    const again = await call("POST", "/approvals/approval-fado/reject");
    expect(again.status).toBe(409);
    expect(again.body.detail).toContain("already been settled");
    expect((await call("GET", "/approvals")).body).toEqual([]);
  });

  test.each([401, 403, 422])("a scripted %i reaches the client with its detail", async (status) => {
    await stand.server.controls.reply({ operation: "settleApproval", status, body: { detail: `refused ${status}` }, times: 1 });
    const refused = await call("POST", "/approvals/approval-fado/approve");
    expect([refused.status, refused.body.detail]).toEqual([status, `refused ${status}`]);
    // Used up: the next decision is answered as usual.
    expect((await call("POST", "/approvals/approval-fado/approve")).status).toBe(200);
  });
});

describe("sign-in session", () => {
  test("an API key must be the right one", async () => {
    expect((await call("GET", "/me", undefined, { "X-API-Key": DEMO_API_KEY })).status).toBe(200);
    expect((await call("GET", "/me", undefined, { "X-API-Key": "wrong" })).status).toBe(401);
  });

  test("a cookie session refreshes, expires, and is refused when the server says so", async () => {
    await stand.server.controls.auth({ anonymous: false });
    expect((await call("GET", "/me")).status).toBe(401);
    const refreshed = await call("POST", "/auth/refresh");
    expect(refreshed.status).toBe(200);
    const cookie = refreshed.headers.get("set-cookie")!.split(";")[0]!;
    expect((await call("GET", "/auth/me", undefined, { Cookie: cookie })).status).toBe(200);
    expect((await call("GET", "/me", undefined, { Cookie: cookie })).body.id).toBe("user-ana");

    await stand.server.controls.auth({ session: "expired", refresh: "refused" });
    expect((await call("GET", "/me", undefined, { Cookie: cookie })).status).toBe(401);
    expect((await call("GET", "/auth/me", undefined, { Cookie: cookie })).status).toBe(401);
    expect((await call("POST", "/auth/refresh")).status).toBe(401);
    await stand.server.controls.auth({ refresh: "error" });
    expect((await call("POST", "/auth/refresh")).status).toBe(503);
  });
});

describe("workspace", () => {
  test("directories list folders first and files open by path", async () => {
    const root = await call("GET", "/sessions/session-build/workspace");
    expect(root.body.map((entry: { name: string }) => entry.name)).toEqual(["src", "README.md"]);
    const src = await call("GET", "/sessions/session-build/workspace/dir?path=src");
    expect(src.body.map((entry: { path: string }) => entry.path)).toEqual(["src/loader.ts", "src/main.ts"]);
    expect((await call("GET", "/sessions/session-build/workspace/content?path=src/main.ts")).body.content).toContain("load(");
  });

  test("an uploaded file appears in the workspace", async () => {
    const form = new FormData();
    form.append("files", new Blob(["hello"]), "notes.txt");
    const response = await fetch(`${stand.server.origin}/api/sessions/session-build/upload`, { method: "POST", body: form });
    expect(await response.json()).toEqual({ uploaded: [{ name: "notes.txt", path: "uploads/notes.txt" }] });
    expect((await call("GET", "/sessions/session-build/workspace/content?path=uploads/notes.txt")).body.content).toBe("hello");
  });
});
