import { afterEach, expect, test } from "vitest";
import { WebSocket } from "ws";
import { useStandInServer } from "../testing/standInServer";

const stand = useStandInServer();
const api = (path: string, init?: RequestInit) =>
  fetch(`${stand.server.origin}/api${path}`, { ...init, headers: { "Content-Type": "application/json" } }).then(async (reply) => ({
    status: reply.status,
    body: reply.status === 204 ? undefined : await reply.json(),
  }));

const sockets: WebSocket[] = [];
afterEach(() => {
  for (const socket of sockets.splice(0)) socket.terminate();
});

/** A socket following one conversation, collecting the frames it hears. */
async function follow(sessionId: string) {
  const ws = new WebSocket(`${stand.server.origin.replace("http", "ws")}/api/ws?session_id=${sessionId}`);
  sockets.push(ws);
  const frames: { type: string; payload: Record<string, unknown> }[] = [];
  ws.on("message", (data) => frames.push(JSON.parse(data.toString())));
  await new Promise((done) => ws.once("open", done));
  return frames;
}

async function until(check: () => boolean) {
  const deadline = Date.now() + 5000;
  while (!check()) {
    if (Date.now() > deadline) throw new Error("waited in vain");
    await new Promise((wake) => setTimeout(wake, 20));
  }
}

test("a post into a thread streams the reply to the thread's followers and stores both under the thread", async () => {
  await stand.server.controls.turn({ session_id: "thread-plan", chunks: [{ type: "content_start" }, { type: "content_delta", content: "On the 12th." }, { type: "complete", metadata: {} }] });
  const thread = await follow("thread-plan");
  const trip = await follow("session-trip");
  const unified = await follow("unified:agent-ovra");
  const posted = await api("/channels/channel-launch/threads/thread-plan/messages", { method: "POST", body: JSON.stringify({ content: "When is the launch?" }) });
  expect(posted.status).toBe(201);
  await until(() => thread.some((frame) => frame.type === "agent_response"));
  expect(thread.filter((frame) => frame.type === "stream_chunk").map((frame) => frame.payload.content)).toContain("On the 12th.");
  // Neither another conversation nor the agent's own stream with the person hears the thread.
  expect([...trip, ...unified].filter((frame) => frame.type === "stream_chunk")).toEqual([]);
  const history = await api("/channels/channel-launch/threads/thread-plan/messages?limit=2");
  expect(history.body.messages.map((message: { role: string; content: string }) => [message.role, message.content])).toEqual([
    ["user", "When is the launch?"],
    ["assistant", "On the 12th."],
  ]);
});

test.each([
  ["a thread of another channel", "GET", "/channels/channel-other/threads/thread-plan/messages"],
  ["a direct session as a thread", "GET", "/channels/channel-launch/threads/session-trip/messages"],
  ["a blank post", "POST", "/channels/channel-launch/threads/thread-plan/messages", { content: "  " }],
  ["steering a direct session", "POST", "/work-sessions/session-trip/steer", { text: "Go on" }],
])("%s is refused", async (_case, method, path, body?: unknown) => {
  const reply = await api(path, { method, ...(body ? { body: JSON.stringify(body) } : {}) });
  expect(reply.status).toBeGreaterThanOrEqual(404);
});

test("threads, agents' conversations and work sessions stay out of the direct lists and the agent's feed", async () => {
  const sessions = (await api("/sessions")).body as { id: string }[];
  const feed = (await api("/agents/agent-ovra/feed")).body.messages as { session_id: string }[];
  const apart = ["thread-plan", "session-agents", "work-survey"];
  expect(sessions.filter((session) => apart.includes(session.id))).toEqual([]);
  expect(feed.filter((row) => apart.includes(row.session_id))).toEqual([]);
  expect(((await api("/work-sessions")).body as { id: string }[]).map((work) => work.id)).toEqual(["work-survey"]);
  expect(((await api("/agent-dms")).body as { id: string }[]).map((dm) => dm.id)).toEqual(["session-agents"]);
});

test("a steer is stored as the person's and answered in the work session", async () => {
  await stand.server.controls.turn({ session_id: "work-survey", chunks: [{ type: "content_start" }, { type: "content_delta", content: "Adding it." }, { type: "complete", metadata: {} }] });
  const work = await follow("work-survey");
  expect((await api("/work-sessions/work-survey/steer", { method: "POST", body: JSON.stringify({ text: "Add the river hall." }) })).status).toBe(200);
  await until(() => work.some((frame) => frame.type === "agent_response"));
  const history = (await api("/sessions/work-survey/messages?limit=2")).body.messages as { role: string; metadata: Record<string, unknown> }[];
  expect(history.map((message) => [message.role, message.metadata.source ?? null])).toEqual([
    ["user", "steer"],
    ["assistant", null],
  ]);
});
