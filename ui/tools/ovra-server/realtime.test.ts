// @vitest-environment jsdom
import { afterEach, describe, expect, test } from "vitest";
import { WebSocket } from "ws";
import { RealtimeSocket, type RealtimeMessage } from "../../client/realtime/RealtimeSocket";
import { useStandInServer } from "./testing/standInServer";

const stand = useStandInServer({ clientTransport: true });

/** A raw socket that keeps every frame, for checking the server's side exactly. */
async function rawSocket(path = "/api/ws") {
  const ws = new WebSocket(stand.server.origin.replace("http", "ws") + path);
  const frames: RealtimeMessage[] = [];
  const waiters: (() => void)[] = [];
  ws.on("message", (data) => {
    frames.push(JSON.parse(data.toString()));
    for (const wake of waiters.splice(0)) wake();
  });
  const closed = new Promise<number>((done) => ws.on("close", (code) => done(code)));
  await new Promise<void>((done, fail) => {
    ws.once("open", () => done());
    ws.once("error", fail);
  });
  const until = async (check: (frames: RealtimeMessage[]) => boolean, ms = 5000) => {
    const deadline = Date.now() + ms;
    while (!check(frames)) {
      if (Date.now() > deadline) throw new Error(`waited in vain; got ${JSON.stringify(frames.map((frame) => frame.type))}`);
      await new Promise<void>((wake) => {
        waiters.push(wake);
        setTimeout(wake, 50);
      });
    }
  };
  const send = (type: string, payload: Record<string, unknown>) => ws.send(JSON.stringify({ type, payload }));
  return { ws, frames, until, send, closed };
}

const chunkTypes = (frames: RealtimeMessage[]) => frames.filter((frame) => frame.type === "stream_chunk").map((frame) => frame.payload.type);

describe("the realtime socket", () => {
  const open: { ws: WebSocket }[] = [];
  afterEach(() => {
    for (const socket of open.splice(0)) socket.ws.terminate();
  });
  const connect = async (path?: string) => {
    const socket = await rawSocket(path);
    open.push(socket);
    await socket.until((frames) => frames.some((frame) => frame.type === "connection_ack"));
    return socket;
  };

  test("a scripted turn streams in order and ends with complete, then the stored reply", async () => {
    const chunks = [
      { type: "status", metadata: { stage: "recall" } },
      { type: "routing", metadata: { decision_id: "d1", kind: "continue", session_title: "Lisbon trip" } },
      { type: "content_start" },
      { type: "tool_use_start", content: "web_search", metadata: { input: { query: "trains" } } },
      { type: "tool_use_done", metadata: { result_preview: "3 results" } },
      { type: "turn_boundary" },
      { type: "tool_call", content: "web_search" },
      { type: "content_delta", content: "Trains " },
      { type: "content_delta", content: "run hourly." },
      { type: "complete", metadata: {} },
    ];
    await stand.server.controls.turn({ session_id: "session-trip", chunks });
    const socket = await connect("/api/ws?session_id=session-trip");
    socket.send("send_message", { session_id: "session-trip", prompt: "Train times?", stream: true, request_id: "req-1" });
    await socket.until((frames) => frames.some((frame) => frame.type === "agent_response"));

    expect(chunkTypes(socket.frames)).toEqual(chunks.map((chunk) => chunk.type));
    const streamed = socket.frames.filter((frame) => frame.type === "stream_chunk");
    expect(streamed.every((frame) => frame.payload.request_id === "req-1" && frame.payload.session_id === "session-trip")).toBe(true);
    expect(streamed[0]!.payload).toEqual({ type: "status", content: "", request_id: "req-1", session_id: "session-trip", author_agent_id: "agent-ovra", metadata: { stage: "recall" } });
    const types = socket.frames.map((frame) => frame.type);
    expect(types.indexOf("message_received")).toBeLessThan(types.indexOf("stream_chunk"));
    const reply = socket.frames.find((frame) => frame.type === "agent_response")!.payload;
    expect([reply.role, reply.content, reply.session_id]).toEqual(["assistant", "Trains run hourly.", "session-trip"]);
    expect((reply.blocks as { type: string }[]).map((block) => block.type)).toEqual(["tool_call", "text"]);

    const history = await (await fetch(`${stand.server.origin}/api/sessions/session-trip/messages?limit=2`)).json();
    expect(history.messages.map((message: { content: string }) => message.content)).toEqual(["Train times?", "Trains run hourly."]);
  });

  test("a send tells every socket that the inbox changed", async () => {
    const shell = await connect();
    const conversation = await connect("/api/ws?session_id=session-build");
    conversation.send("send_message", { session_id: "session-build", prompt: "Status?", stream: true });
    await conversation.until((frames) => frames.some((frame) => frame.type === "agent_response"));
    // Once for the message sent and once for the reply stored.
    await shell.until((frames) => frames.filter((frame) => frame.type === "inbox_changed").length === 2);
    expect(shell.frames.find((frame) => frame.type === "inbox_changed")!.payload).toEqual({ session_id: "session-build", read: false });
    // The shell follows no conversation, so the turn itself is not streamed to it.
    expect(chunkTypes(shell.frames)).toEqual([]);
  });

  test("a unified send is routed to the agent's newest conversation before its turn streams", async () => {
    const socket = await connect("/api/ws?session_id=unified:agent-forge");
    socket.send("send_message", { session_id: "unified:agent-forge", prompt: "Anything new?", stream: true, unified: true, agent_id: "agent-forge", request_id: "u1" });
    await socket.until((frames) => frames.some((frame) => frame.type === "agent_response"));
    const [routing] = socket.frames.filter((frame) => frame.type === "stream_chunk");
    expect(routing!.payload).toMatchObject({ type: "routing", session_id: "session-build", request_id: "u1", metadata: { kind: "continue", session_title: "Fix the failing build" } });
    expect(socket.frames.find((frame) => frame.type === "agent_response")!.payload.session_id).toBe("session-build");
  });

  test("files attached to a send are kept with the message and served as media", async () => {
    const socket = await connect("/api/ws?session_id=session-release");
    const bytes = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0xff, 0x00]);
    socket.send("send_message", { session_id: "session-release", prompt: "See the photo", stream: true, attachments: [{ name: "photo.png", content_base64: bytes.toString("base64") }] });
    await socket.until((frames) => frames.some((frame) => frame.type === "agent_response"));
    const page = await (await fetch(`${stand.server.origin}/api/sessions/session-release/messages?limit=2`)).json();
    expect(page.messages[0].metadata.attachments).toEqual([{ kind: "image", name: "photo.png", path: "uploads/photo.png" }]);
    const media = await fetch(`${stand.server.origin}/api/sessions/session-release/media?path=uploads/photo.png`);
    expect([media.headers.get("content-type"), Buffer.from(await media.arrayBuffer()).equals(bytes)]).toEqual(["image/png", true]);
  });

  test("following a missing conversation is refused with its id", async () => {
    const socket = await connect();
    socket.send("subscribe_session", { session_id: "session-gone", request_id: "r" });
    socket.send("subscribe_session", { session_id: "session-release", request_id: "s" });
    await socket.until((frames) => frames.some((frame) => frame.type === "session_subscribed"));
    expect(socket.frames.filter((frame) => frame.type !== "connection_ack")).toEqual([
      { type: "error", payload: { code: "SESSION_NOT_FOUND", message: "That conversation does not exist.", details: { session_id: "session-gone" }, request_id: "r" } },
      { type: "session_subscribed", payload: { session_id: "session-release", request_id: "s" } },
    ]);
  });

  test("stopping and keeping ends the turn as interrupted and keeps what was written", async () => {
    const slow = [{ type: "content_start" }, { type: "content_delta", content: "Half" }, ...Array.from({ length: 40 }, () => ({ type: "content_delta", content: " more", delay_ms: 25 })), { type: "complete" }];
    await stand.server.controls.turn({ chunks: slow });
    const socket = await connect("/api/ws?session_id=session-trip");
    socket.send("send_message", { session_id: "session-trip", prompt: "Go on", stream: true });
    await socket.until((frames) => chunkTypes(frames).includes("content_delta"));
    socket.send("stop_agent", { session_id: "session-trip", mode: "keep" });
    await socket.until((frames) => frames.some((frame) => frame.type === "agent_response"));
    const ends = socket.frames.filter((frame) => frame.type === "stream_chunk" && frame.payload.type === "complete");
    expect(ends.map((frame) => frame.payload.metadata)).toEqual([{ interrupted: true }]);
    const kept = socket.frames.find((frame) => frame.type === "agent_response")!.payload;
    expect(kept.metadata).toEqual({ stopped: "keep" });
    expect(String(kept.content).startsWith("Half")).toBe(true);
  });

  const long = [{ type: "content_start" }, { type: "content_delta", content: "Part" }, ...Array.from({ length: 40 }, () => ({ type: "content_delta", content: " more", delay_ms: 25 })), { type: "complete" }];
  const endings: [string, Record<string, unknown>[], [string, Record<string, unknown>] | null, boolean][] = [
    ["a plain complete", [{ type: "content_delta", content: "Done." }, { type: "complete" }], null, true],
    ["a declined turn", [{ type: "complete", metadata: { skipped: true } }], null, false],
    ["a forwarded answer", [{ type: "answer_forwarded", metadata: { waiting_session_id: "session-build", waiting_session_title: "Fix the failing build" } }, { type: "complete", metadata: { answer_forwarded: true } }], null, false],
    ["an error", [{ type: "content_delta", content: "Oops" }, { type: "error", content: "model failed" }], null, false],
    ["a discarding stop", long, ["stop_agent", { mode: "discard" }], false],
    ["a cancelled message", long, ["cancel_message", {}], false],
  ];
  test.each(endings)("%s decides whether a reply is stored", async (_name, chunks, interrupt, stored) => {
    await stand.server.controls.turn({ chunks });
    const socket = await connect("/api/ws?session_id=session-trip");
    const before = (await (await fetch(`${stand.server.origin}/api/sessions/session-trip/messages`)).json()).messages.length;
    socket.send("send_message", { session_id: "session-trip", prompt: "Well?", stream: true });
    if (interrupt) {
      await socket.until((frames) => chunkTypes(frames).includes("content_delta"));
      socket.send(interrupt[0], { session_id: "session-trip", ...interrupt[1] });
    }
    const ends = new Set(["complete", "error"]);
    await socket.until((frames) => chunkTypes(frames).some((type) => ends.has(String(type))));
    await new Promise((settle) => setTimeout(settle, 100));
    expect(socket.frames.some((frame) => frame.type === "agent_response")).toBe(stored);
    const after = (await (await fetch(`${stand.server.origin}/api/sessions/session-trip/messages`)).json()).messages.length;
    expect(after - before).toBe(stored ? 2 : 1);
    if (interrupt) expect(socket.frames.filter((frame) => frame.type === "stream_chunk").at(-1)!.payload.metadata).toEqual({ interrupted: true });
  });

  test("a message queued during a turn lands after it; without a turn the ack says so", async () => {
    await stand.server.controls.turn({ chunks: [{ type: "content_start" }, { type: "content_delta", content: "Working", delay_ms: 150 }, { type: "complete" }] });
    const socket = await connect("/api/ws?session_id=session-build");
    socket.send("queue_message", { session_id: "session-build", queued_id: "q0", text: "Early", when: "on_complete" });
    await socket.until((frames) => frames.some((frame) => frame.type === "queued_ack"));
    expect(socket.frames.find((frame) => frame.type === "queued_ack")!.payload).toEqual({ queued_id: "q0", session_id: "session-build", no_active_run: true });

    socket.send("send_message", { session_id: "session-build", prompt: "Build it", stream: true });
    socket.send("queue_message", { session_id: "session-build", queued_id: "q1", text: "Then deploy", when: "on_complete" });
    await socket.until((frames) => frames.some((frame) => frame.type === "agent_injected"));
    const types = socket.frames.map((frame) => frame.type);
    expect(types.indexOf("agent_response")).toBeLessThan(types.indexOf("agent_injected"));
    expect(socket.frames.find((frame) => frame.type === "agent_injected")!.payload).toEqual({ session_id: "session-build", queued_id: "q1" });
  });

  test("a frame that is not a typed JSON object is answered with an error", async () => {
    const socket = await connect();
    socket.ws.send("not json");
    socket.send("no_such_type", {});
    await socket.until((frames) => frames.filter((frame) => frame.type === "error").length === 2);
    expect(socket.frames.filter((frame) => frame.type === "error").map((frame) => frame.payload.code)).toEqual(["BAD_FRAME", "UNKNOWN_TYPE"]);
  });

  test("a refused socket closes with the refusal's code", async () => {
    await stand.server.controls.refuse(4503, "Account not set up");
    const socket = await rawSocket();
    expect(await socket.closed).toBe(4503);
    const wrongKey = await rawSocket("/api/ws?api_key=wrong");
    expect(await wrongKey.closed).toBe(4403);
  });

  test("pushed messages reach the sockets that follow the session", async () => {
    const following = await connect("/api/ws?session_id=session-trip");
    const other = await connect("/api/ws?session_id=session-build");
    expect(await stand.server.controls.push({ type: "work_progress", payload: { session_id: "session-trip", items: [] } }, "session-trip")).toBe(1);
    await following.until((frames) => frames.some((frame) => frame.type === "work_progress"));
    expect(other.frames.map((frame) => frame.type)).toEqual(["connection_ack"]);
  });
});

describe("the client's own socket against the server", () => {
  test("a dropped socket reconnects and connection_ack arrives again", async () => {
    const socket = new RealtimeSocket("");
    const acks: number[] = [];
    let drops = 0;
    socket.on("connection_ack", () => acks.push(Date.now()));
    socket.onDrop(() => (drops += 1));
    await socket.connect("session-trip");
    await expect.poll(() => acks.length).toBe(1);

    expect(await stand.server.controls.drop()).toBe(1);
    await expect.poll(() => drops).toBe(1);
    // The first back-off waits a second.
    await expect.poll(() => acks.length, { timeout: 4000 }).toBe(2);
    expect(socket.getCurrentSessionId()).toBe("session-trip");
    const paths = (await stand.server.controls.received()).requests.filter((request) => request.path === "/api/ws").map((request) => request.query);
    expect(paths).toEqual(["session_id=session-trip", "session_id=session-trip"]);
    socket.disconnect();
  });

  test("a scripted drop in the middle of a turn cuts the stream short", async () => {
    await stand.server.controls.turn({ chunks: [{ type: "content_start" }, { type: "content_delta", content: "a" }, { type: "content_delta", content: "b" }, { type: "complete" }], drop_after: 2 });
    const socket = new RealtimeSocket("");
    const seen: string[] = [];
    let dropped = false;
    socket.on("stream_chunk", (message) => seen.push(String(message.payload.type)));
    socket.onDrop(() => (dropped = true));
    await socket.connect("session-trip");
    socket.send("send_message", { session_id: "session-trip", prompt: "Hi", stream: true });
    await expect.poll(() => dropped).toBe(true);
    expect(seen).toEqual(["content_start", "content_delta"]);
    socket.disconnect();
  });
});
