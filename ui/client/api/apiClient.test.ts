import { beforeEach, describe, expect, test, vi } from "vitest";
import { fakeTransport, jsonReply, textReply, type Script } from "../../testing/fakeTransport";

async function load(script: Script = () => jsonReply(200, {})) {
  vi.resetModules();
  const transport = await import("./transport");
  const fake = fakeTransport(script);
  transport.setTransport(fake.transport);
  const { apiClient } = await import("./apiClient");
  return { ...fake, api: apiClient, generation: await import("./signInGeneration") };
}

beforeEach(() => localStorage.clear());

describe("requests", () => {
  test.each<[string, (api: Awaited<ReturnType<typeof load>>["api"]) => Promise<unknown>, string, string, unknown]>([
    ["getMessages", (api) => api.getMessages("s 1", { limit: 50, before: "m9" }), "GET", "/api/sessions/s%201/messages?limit=50&before=m9", undefined],
    ["getMessages without paging", (api) => api.getMessages("s1"), "GET", "/api/sessions/s1/messages", undefined],
    ["deleteAgent reassigning", (api) => api.deleteAgent("a1", "a/2"), "DELETE", "/api/agents/a1?reassign_to=a%2F2", undefined],
    ["setMcpLater with modes", (api) => api.setMcpLater("m1", { read: "always" }), "PUT", "/api/mcp/servers/m1/grants/all?keep_agents=true", { read: "always" }],
    ["setMcpLater off", (api) => api.setMcpLater("m1", null), "DELETE", "/api/mcp/servers/m1/grants/all?keep_agents=true", undefined],
    ["listProcesses of an agent", (api) => api.listProcesses({ agentId: "a1" }), "GET", "/api/processes?agent_id=a1", undefined],
    ["createTeamAgent as administrator", (api) => api.createTeamAgent("t1", { name: "Ana" }, true), "POST", "/api/admin/teams/t1/agents", { name: "Ana" }],
    ["teamCalendar.setShare", (api) => api.teamCalendar.setShare("c1", { cal: "busy" }), "PUT", "/api/me/team-calendars/c1/share", { shares: { cal: "busy" } }],
    ["teams.remove", (api) => api.teams.remove("t1", "u1", { a1: "u2" }), "DELETE", "/api/teams/t1/members/u1", { new_manager_for: { a1: "u2" } }],
  ])("%s", async (_name, call, method, url, body) => {
    const { api, sent } = await load();
    await call(api);
    expect(sent[0]!.init.method).toBe(method);
    expect(sent[0]!.url).toBe(url);
    expect(sent[0]!.init.body === undefined ? undefined : JSON.parse(sent[0]!.init.body as string)).toEqual(body);
  });

  test("reads of tool servers skip the cache", async () => {
    const { api, sent } = await load();
    await api.listMcpServers();
    await api.getMcpServer("m1");
    expect(sent.map((r) => r.init.cache)).toEqual(["no-store", "no-store"]);
  });

  test("a dot-segment id is refused before anything is sent", async () => {
    const { api, sent } = await load();
    await expect(api.getAgent("..")).rejects.toThrow(TypeError);
    await expect(api.setMcpToolKind("m1", "..", "read")).rejects.toThrow(TypeError);
    await expect(api.chats.forget("whatsapp", "acc", "%2e%2e")).rejects.toThrow(TypeError);
    expect(sent).toHaveLength(0);
  });
});

test("an approval decision refuses redirects and reports the server's detail", async () => {
  const { api, sent } = await load((_request, index) =>
    index === 0 ? jsonReply(200, { settled: "approved" }) : jsonReply(409, { detail: "Already settled" }, "Conflict"),
  );
  await expect(api.settleApproval("ap1", "approve")).resolves.toEqual({ settled: "approved" });
  await expect(api.settleApproval("ap1", "reject")).rejects.toMatchObject({ message: "Already settled", status: 409 });
  expect(sent.map((r) => [r.url, r.init.redirect])).toEqual([
    ["/api/approvals/ap1/approve", "error"],
    ["/api/approvals/ap1/reject", "error"],
  ]);
});

test("reading another user than before starts a new sign-in generation", async () => {
  let user = "u1";
  const { api, generation } = await load(() => jsonReply(200, { id: user }));
  await api.getMe();
  await api.getMe();
  expect(generation.signInGeneration()).toBe(0);
  user = "u2";
  await api.getMe();
  expect(generation.signInGeneration()).toBe(1);
});

test("socket addresses carry their scope, and the terminal's never the stored key", async () => {
  localStorage.setItem("ovra_api_key", "k&1");
  const { api } = await load();
  expect(api.terminalWsUrl({ channelId: "c1" })).toBe("/api/ws/terminal?channel_id=c1");
  expect(api.terminalWsUrl({ sessionId: "s1" })).toBe("/api/ws/terminal?session_id=s1");
  expect(api.transcribeStreamWsUrl()).toBe("/api/transcribe/stream?api_key=k%261");
  localStorage.removeItem("ovra_api_key");
  expect(api.transcribeStreamWsUrl()).toBe("/api/transcribe/stream");
});

describe("speech", () => {
  test("a streamed reply reports its end language and yields its parts", async () => {
    const body = new Uint8Array([0, 0, 0, 2, 7, 7]);
    const { api, sent } = await load(
      () => new Response(body, { status: 200, headers: { "X-TTS-Language-End": "es" } }),
    );
    const languages: (string | null)[] = [];
    const parts: Blob[] = [];
    for await (const part of api.synthesizeStream("Hola", undefined, { start: true, onEndLanguage: (l) => languages.push(l) })) {
      parts.push(part);
    }
    expect(languages).toEqual(["es"]);
    expect(parts).toHaveLength(1);
    expect(JSON.parse(sent[0]!.init.body as string)).toEqual({ text: "Hola", start: true });
  });

  test.each([
    [jsonReply(402, { detail: { code: "ALLOWANCE_EXHAUSTED", message: "Out" } }), { name: "AllowanceRefusedError", message: "Out" }],
    [textReply(503, "", "Service Unavailable"), { message: "TTS stream error: Service Unavailable" }],
  ])("a refused stream raises (%#)", async (reply, expected) => {
    const { api } = await load(() => reply);
    const stream = api.synthesizeStream("x");
    await expect(stream.next()).rejects.toMatchObject(expected);
  });

  test("a raw transcription sends one part named audio.pcm with the sample rate", async () => {
    const { api, sent } = await load((_r, index) =>
      index === 0 ? jsonReply(200, { text: "hola" }) : textReply(500, "", "Internal Server Error"),
    );
    await expect(api.transcribeRaw(new Blob([new Uint8Array(4)]))).resolves.toEqual({ text: "hola" });
    expect(sent[0]!.url).toBe("/api/transcribe/raw?sample_rate=16000");
    const part = (sent[0]!.init.body as FormData).get("file") as File;
    expect(part.name).toBe("audio.pcm");
    await expect(api.transcribeRaw(new Blob([]), 8000)).rejects.toMatchObject({
      message: "API error: 500 Internal Server Error",
    });
  });
});
