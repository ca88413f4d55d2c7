// @vitest-environment node
import { expect, test } from "vitest";
import { WebSocket } from "ws";
import { useStandInServer } from "../testing/standInServer";

const stand = useStandInServer();

async function api(method: string, path: string, body?: unknown) {
  const response = await fetch(`${stand.server.origin}/api${path}`, { method, headers: { "Content-Type": "application/json" }, body: body === undefined ? undefined : JSON.stringify(body) });
  return { status: response.status, body: await response.json() };
}

const thread = "/teams/team-crew/channels/team-channel-deck/threads/team-thread-rota/messages";

test("a post wakes the mentioned members, names the outsiders and those without a manager, and a woken agent answers after it", async () => {
  const posted = await api("POST", thread, { text: "@Harbor @Atlas @Quill who covers Sunday?" });
  expect(posted.status).toBe(201);
  expect(posted.body).toMatchObject({ woke: ["team-agent-harbor"], not_members: ["team-agent-atlas"], unwoken: [{ id: "team-agent-quill", reason: "no_manager" }] });
  await new Promise((done) => setTimeout(done, 2200));
  const { messages } = (await api("GET", thread)).body as { messages: { id: number; author_agent_id: string | null }[] };
  const mine = messages.findIndex((message) => message.id === posted.body.message_id);
  expect(messages.slice(mine + 1).map((message) => message.author_agent_id)).toEqual(["team-agent-harbor"]);
});

test("an outside channel takes no post, and a channel update refuses an agent the team does not have", async () => {
  expect((await api("POST", "/teams/team-crew/channels/team-channel-support/threads/team-thread-order/messages", { text: "hi" })).status).toBe(403);
  const refused = await api("PATCH", "/teams/team-crew/channels/team-channel-deck", { member_agent_ids: ["team-agent-gone"] });
  expect([refused.status, refused.body.code]).toEqual([422, "errors.agent_not_found"]);
  expect((await api("GET", "/teams/team-crew/channels/team-channel-deck")).body.members).toEqual(["team-agent-harbor", "team-agent-quill"]);
});

test("subscribing to the bridge answers the snapshot, and a pushed change reaches the socket and later snapshots", async () => {
  const ws = new WebSocket(`${stand.server.origin.replace("http", "ws")}/api/ws`);
  const frames: { type: string; payload: Record<string, unknown> }[] = [];
  ws.on("message", (data) => frames.push(JSON.parse(data.toString())));
  await new Promise((done) => ws.once("open", done));
  const until = async (type: string, count = 1) => {
    for (let i = 0; i < 100 && frames.filter((frame) => frame.type === type).length < count; i++) await new Promise((done) => setTimeout(done, 20));
    return frames.filter((frame) => frame.type === type);
  };
  try {
    ws.send(JSON.stringify({ type: "bridge_subscribe", payload: {} }));
    const [snapshot] = await until("bridge_snapshot");
    expect((snapshot!.payload.crew as { session_id: string }[]).map((member) => member.session_id)).toContain("session-build");
    await stand.server.controls.call("POST", "/bridge", { type: "bridge_event", payload: { removed: "session-build" } });
    expect((await until("bridge_event"))[0]!.payload).toEqual({ removed: "session-build" });
    ws.send(JSON.stringify({ type: "bridge_subscribe", payload: {} }));
    const again = (await until("bridge_snapshot", 2))[1]!;
    expect((again.payload.crew as { session_id: string }[]).map((member) => member.session_id)).not.toContain("session-build");
  } finally {
    ws.terminate();
  }
});
