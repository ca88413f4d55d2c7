import { expect, test } from "vitest";
import { useStandInServer } from "../testing/standInServer";

const stand = useStandInServer();
const api = async (path: string, method = "GET", body?: unknown) => {
  const reply = await fetch(`${stand.server.origin}/api${path}`, {
    method,
    headers: { "Content-Type": "application/json" },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  });
  const type = reply.headers.get("content-type") ?? "";
  return { status: reply.status, body: type.includes("json") ? await reply.json() : await reply.text(), headers: reply.headers };
};

test("prompt logging captures each answer's prompt, which the viewer reads until the logs are cleared", async () => {
  expect((await api("/sessions/session-trip/prompt-logging")).body).toMatchObject({ enabled: false, count: 0 });
  const on = await api("/sessions/session-trip/prompt-logging", "PUT", { enabled: true });
  expect(on.body.enabled).toBe(true);
  expect(on.body.count).toBeGreaterThan(0);
  const [first] = on.body.message_ids as number[];
  const prompt = await api(`/sessions/session-trip/messages/${first}/prompt`);
  expect(prompt.body.prompt).toMatchObject({ model: expect.any(String), rounds: [{ messages: expect.any(Array) }] });
  expect((await api("/sessions/session-trip/prompts", "DELETE")).body.cleared).toBe(on.body.count);
  expect((await api(`/sessions/session-trip/messages/${first}/prompt`)).status).toBe(404);
  expect((await api("/sessions/session-trip/prompt-logging", "PUT", { enabled: "yes" })).status).toBe(422);
});

test.each([
  ["an incident with a note", "/sessions/session-trip/incidents", "POST", { note: "It booked the wrong day", expected: "" }, 200],
  ["an empty incident", "/sessions/session-trip/incidents", "POST", { note: " ", expected: "" }, 422],
  ["a correction to a known session", "/routing/d-1/correct", "POST", { target: "session-trip" }, 200],
  ["a correction to nowhere", "/routing/d-1/correct", "POST", { target: "session-nowhere" }, 404],
  ["a channel's picture", "/channels/channel-launch/media?path=board.png", "GET", undefined, 200],
  ["a path out of the channel's folder", "/channels/channel-launch/media?path=../x.png", "GET", undefined, 400],
  ["stopping a thread, keeping the part", "/channels/channel-launch/threads/thread-plan/stop", "POST", { mode: "keep" }, 200],
  ["stopping a thread with no mode", "/channels/channel-launch/threads/thread-plan/stop", "POST", {}, 422],
  ["a deliverable nobody made", "/deliverables/nothing", "GET", undefined, 404],
])("%s", async (_, path, method, body, status) => {
  const reply = await api(path, method, body);
  expect(reply.status).toBe(status);
  if (path.endsWith("/incidents") && status === 200) expect(reply.body.path).toMatch(/^incidents\/session-trip-\d+\.json$/);
});

test("a deliverable of the demo downloads under its own name", async () => {
  const reply = await api("/deliverables/deliverable-itinerary");
  expect(reply.status).toBe(200);
  expect(reply.headers.get("content-disposition")).toBe('attachment; filename="lisbon-itinerary.md"');
  expect(reply.body).toContain("Lisbon");
});
