import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setTransport } from "../api/transport";
import { FakeWebSocket, fakeSocketTransport } from "../../testing/fakeWebSocket";
import { RealtimeSocket, type RealtimeMessage } from "./RealtimeSocket";

const sockets: RealtimeSocket[] = [];

function makeSocket(credential = "key-1"): RealtimeSocket {
  const socket = new RealtimeSocket(credential);
  sockets.push(socket);
  return socket;
}

/** A socket whose connection is open, and the fake behind it. */
async function openSocket(sessionId?: string): Promise<{ socket: RealtimeSocket; ws: FakeWebSocket }> {
  const socket = makeSocket();
  const connected = socket.connect(sessionId);
  const ws = FakeWebSocket.latest();
  ws.open();
  await connected;
  return { socket, ws };
}

function socketCount(): number {
  return FakeWebSocket.sockets.length;
}

beforeEach(() => {
  vi.useFakeTimers();
  FakeWebSocket.sockets = [];
  setTransport(fakeSocketTransport());
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(async () => {
  for (const socket of sockets.splice(0)) socket.disconnect();
  vi.useRealTimers();
  // Let the rejections of abandoned connects reach their handlers while the
  // console is still quiet.
  await new Promise((done) => setTimeout(done, 0));
  vi.restoreAllMocks();
});

describe("opening", () => {
  it("opens /api/ws through the transport with the credential and the conversation", async () => {
    await openSocket("s-1");
    expect(FakeWebSocket.latest().path).toBe("/api/ws?api_key=key-1&session_id=s-1");

    makeSocket("").connect().catch(() => {});
    expect(FakeWebSocket.latest().path).toBe("/api/ws");
  });

  it("rejects the connect when the time-out declares the socket dead, and detaches it", async () => {
    const socket = makeSocket();
    const connected = socket.connect();
    const dead = FakeWebSocket.latest();
    const drops = vi.fn();
    socket.onDrop(drops);
    const seen = vi.fn();
    socket.on("*", seen);

    vi.advanceTimersByTime(RealtimeSocket.CONNECT_TIMEOUT_MS);
    await expect(connected).rejects.toThrow("WebSocket connect timed out");
    expect(dead.closedByClient).toBe(true);
    expect(drops).toHaveBeenCalledTimes(1);
    expect([dead.onopen, dead.onmessage, dead.onerror, dead.onclose]).toEqual([null, null, null, null]);

    // Its late events reach nothing.
    dead.readyState = 1;
    dead.receive({ type: "connection_ack", payload: {} });
    expect(seen).not.toHaveBeenCalled();
    expect(socket.isConnected()).toBe(false);

    vi.advanceTimersByTime(1000);
    expect(FakeWebSocket.latest()).not.toBe(dead);
  });

  it("rejects the connect on the first error", async () => {
    const socket = makeSocket();
    const connected = socket.connect();
    FakeWebSocket.latest().fail();
    await expect(connected).rejects.toThrow("WebSocket error");
  });
});

describe("reconnecting", () => {
  it("backs off 1, 2, 4, 8, 16, then 30 seconds, and a received frame resets it", async () => {
    const { ws } = await openSocket();
    ws.fail();

    const waits = [1000, 2000, 4000, 8000, 16000, 30000, 30000];
    for (const [index, wait] of waits.entries()) {
      const before = socketCount();
      vi.advanceTimersByTime(wait - 1);
      expect(socketCount(), `attempt ${index + 1} came early`).toBe(before);
      vi.advanceTimersByTime(1);
      expect(socketCount(), `attempt ${index + 1} did not come`).toBe(before + 1);
      // An open without a frame does not count as a recovery.
      if (index === 2) FakeWebSocket.latest().open();
      FakeWebSocket.latest().fail();
    }

    vi.advanceTimersByTime(30000);
    const recovered = FakeWebSocket.latest();
    recovered.open();
    recovered.receive({ type: "connection_ack", payload: {} });
    recovered.fail();
    const before = socketCount();
    vi.advanceTimersByTime(1000);
    expect(socketCount()).toBe(before + 1);
  });

  it.each([
    [1008, "policy", "policy"],
    [4403, "", "Connection refused"],
    [4503, "setup failed", "setup failed"],
  ])("stops for good on close code %i and reports the refusal", async (code, reason, message) => {
    const { socket, ws } = await openSocket();
    const refused = vi.fn();
    const drops = vi.fn();
    const errors: RealtimeMessage[] = [];
    socket.onRefused(refused);
    socket.onDrop(drops);
    socket.on("error", (m) => errors.push(m));

    ws.serverClose(code, reason);

    expect(refused).toHaveBeenCalledWith(code, reason);
    expect(errors).toEqual([
      { type: "error", payload: { code: "refused", message, details: { close_code: code } } },
    ]);
    expect(drops).not.toHaveBeenCalled();
    socket.retryNow();
    window.dispatchEvent(new Event("online"));
    vi.advanceTimersByTime(120000);
    expect(socketCount()).toBe(1);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("declares a socket dead when nothing arrives within the deadline after a ping", async () => {
    const { socket, ws } = await openSocket();
    const drops = vi.fn();
    socket.onDrop(drops);

    vi.advanceTimersByTime(RealtimeSocket.PING_EVERY_MS);
    expect(ws.sent).toEqual([{ type: "ping", payload: {} }]);
    vi.advanceTimersByTime(RealtimeSocket.PONG_DEADLINE_MS - 1);
    ws.receive({ type: "work_progress", payload: {} });
    vi.advanceTimersByTime(1);
    expect(drops).not.toHaveBeenCalled();

    // The next ping goes unanswered.
    vi.advanceTimersByTime(RealtimeSocket.PING_EVERY_MS - RealtimeSocket.PONG_DEADLINE_MS);
    vi.advanceTimersByTime(RealtimeSocket.PONG_DEADLINE_MS);
    expect(drops).toHaveBeenCalledTimes(1);
    expect(ws.closedByClient).toBe(true);
    vi.advanceTimersByTime(1000);
    expect(socketCount()).toBe(2);
  });

  it("keeps at most one connect, reconnect, ping and pong timer", async () => {
    const socket = makeSocket();
    socket.connect().catch(() => {});
    socket.retryNow();
    socket.retryNow();
    vi.advanceTimersByTime(0); // the discarded sockets' own close events
    expect(vi.getTimerCount()).toBe(1); // connect

    FakeWebSocket.latest().open();
    expect(vi.getTimerCount()).toBe(1); // ping interval
    socket.retryNow();
    socket.retryNow();
    expect(FakeWebSocket.latest().sent.filter((m) => m.type === "ping")).toHaveLength(2);
    expect(vi.getTimerCount()).toBe(2); // ping interval and one pong deadline

    FakeWebSocket.latest().fail();
    expect(vi.getTimerCount()).toBe(1); // reconnect
    window.dispatchEvent(new Event("online"));
    vi.advanceTimersByTime(0);
    expect(vi.getTimerCount()).toBe(1); // connect; the scheduled reconnect was cancelled
    expect(socketCount()).toBe(4);
  });

  it.each([
    ["visible", "retries at once", 1],
    ["hidden", "keeps waiting", 0],
  ] as const)("when the page turns %s during a wait, the socket %s", async (state, _what, attempts) => {
    const { ws } = await openSocket();
    ws.fail();
    const before = socketCount();
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
    try {
      document.dispatchEvent(new Event("visibilitychange"));
      vi.advanceTimersByTime(0);
      expect(socketCount()).toBe(before + attempts);
    } finally {
      Reflect.deleteProperty(document, "visibilityState");
    }
  });

  it("after its own disconnect neither reconnects nor listens to the window", async () => {
    const { socket, ws } = await openSocket();
    socket.disconnect();
    vi.advanceTimersByTime(0);
    window.dispatchEvent(new Event("online"));
    vi.advanceTimersByTime(120000);
    expect(ws.closedByClient).toBe(true);
    expect(socketCount()).toBe(1);
  });
});

describe("delivery", () => {
  it("replays an early snapshot to the first handler only, once", async () => {
    const { socket, ws } = await openSocket();
    const everything = vi.fn();
    socket.on("*", everything);
    ws.receive({ type: "streaming_snapshot", payload: { n: 1 } });
    ws.receive({ type: "streaming_snapshot", payload: { n: 2 } });
    ws.receive({ type: "work_progress", payload: {} });

    const first = vi.fn();
    const second = vi.fn();
    socket.on("streaming_snapshot", first);
    socket.on("streaming_snapshot", second);
    expect(first.mock.calls.map(([m]) => m.payload.n)).toEqual([1, 2]);
    expect(second).not.toHaveBeenCalled();
    expect(everything).toHaveBeenCalledTimes(3);
  });

  it("delivers an agent_response id once until the delivered ids are cleared", async () => {
    const { socket, ws } = await openSocket();
    const responses = vi.fn();
    socket.on("agent_response", responses);
    const reply = { type: "agent_response", payload: { id: 7 } };
    ws.receive(reply);
    ws.receive({ type: "agent_response", payload: { id: "7" } });
    expect(responses).toHaveBeenCalledTimes(1);
    socket.clearReceivedMessages();
    ws.receive(reply);
    expect(responses).toHaveBeenCalledTimes(2);
  });

  it("bounds the delivered ids and the early buffer", async () => {
    const { socket, ws } = await openSocket();
    const responses = vi.fn();
    socket.on("agent_response", responses);
    for (let id = 0; id <= 2000; id += 1) ws.receive({ type: "agent_response", payload: { id } });
    ws.receive({ type: "agent_response", payload: { id: 0 } }); // forgotten: the oldest
    ws.receive({ type: "agent_response", payload: { id: 2000 } }); // remembered
    expect(responses).toHaveBeenCalledTimes(2002);

    for (let n = 0; n < 250; n += 1) ws.receive({ type: "streaming_snapshot", payload: { n } });
    const late = vi.fn();
    socket.on("streaming_snapshot", late);
    expect(late).toHaveBeenCalledTimes(200);
    expect(late.mock.calls[0]![0].payload.n).toBe(50);
  });

  it("hands a reply with a waiting request id only to its caller", async () => {
    const { socket, ws } = await openSocket();
    const everything = vi.fn();
    const typed = vi.fn();
    socket.on("*", everything);
    socket.on("queued_ack", typed);

    const reply = socket.sendWithResponse("queue_message", { session_id: "s" });
    const requestId = ws.sent[0]!.payload.request_id as string;
    expect(requestId).toMatch(/^req-\d+-[0-9a-z]{1,9}$/);
    ws.receive({ type: "queued_ack", payload: { request_id: requestId } });

    await expect(reply).resolves.toEqual({ type: "queued_ack", payload: { request_id: requestId } });
    expect(everything).not.toHaveBeenCalled();
    expect(typed).not.toHaveBeenCalled();
  });

  it("lets a reply that comes after the time-out reach the type handlers", async () => {
    const { socket, ws } = await openSocket();
    const typed = vi.fn();
    socket.on("queued_ack", typed);
    const reply = socket.sendWithResponse("queue_message", { request_id: "req-x" }, 500);
    vi.advanceTimersByTime(500);
    await expect(reply).rejects.toThrow("Request req-x timed out");
    ws.receive({ type: "queued_ack", payload: { request_id: "req-x" } });
    expect(typed).toHaveBeenCalledTimes(1);
  });

  it("refuses to send on a socket that is not open, and pings carry no request id", async () => {
    const socket = makeSocket();
    expect(() => socket.send("stop_agent", {})).toThrow("WebSocket is not connected");
    await expect(socket.sendWithResponse("stop_agent", {})).rejects.toThrow("WebSocket is not connected");

    const { socket: open, ws } = await openSocket();
    open.send("stop_agent", { session_id: "s", request_id: "mine" });
    open.retryNow();
    expect(ws.sent).toEqual([
      { type: "stop_agent", payload: { session_id: "s", request_id: "mine" } },
      { type: "ping", payload: {} },
    ]);
  });

  it("keeps delivering to the other handlers when one throws", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { socket, ws } = await openSocket();
    const after = vi.fn();
    socket.on("work_progress", () => {
      throw new Error("broken handler");
    });
    socket.on("work_progress", after);
    ws.receive({ type: "work_progress", payload: {} });
    ws.receive("not json");
    expect(after).toHaveBeenCalledTimes(1);
  });
});

describe("following a conversation", () => {
  it("confirms the later of two moves and drops both", async () => {
    const { socket, ws } = await openSocket("s0");
    socket.resubscribe("a");
    socket.resubscribe("b");
    expect(ws.sent.map((m) => m.payload.session_id)).toEqual(["a", "b"]);

    ws.receive({ type: "session_subscribed", payload: { session_id: "b" } });
    // "a" is no longer a pending move, so its failure changes nothing.
    ws.receive({ type: "error", payload: { code: "SESSION_NOT_FOUND", details: { session_id: "a" } } });
    expect(socket.getCurrentSessionId()).toBe("b");
  });

  it("falls back to the last pending move, then the confirmed one, when moves fail", async () => {
    const { socket, ws } = await openSocket("s0");
    socket.resubscribe("a");
    socket.resubscribe("b");
    const notFound = (id: string) => ({
      type: "error",
      payload: { code: "SESSION_NOT_FOUND", details: { session_id: id } },
    });
    ws.receive(notFound("b"));
    expect(socket.getCurrentSessionId()).toBe("a");
    ws.receive(notFound("a"));
    expect(socket.getCurrentSessionId()).toBe("s0");
  });

  it("subscribes on open to a conversation chosen while the socket was opening", async () => {
    const socket = makeSocket();
    const connected = socket.connect("a");
    socket.resubscribe("b");
    const ws = FakeWebSocket.latest();
    ws.open();
    await connected;
    expect(ws.sent).toEqual([
      { type: "subscribe_session", payload: { session_id: "b", request_id: expect.any(String) } },
    ]);
  });

  it("switches by reopening with the new conversation without reporting a drop", async () => {
    const { socket, ws } = await openSocket("a");
    ws.receive({ type: "connection_ack", payload: {} });
    const drops = vi.fn();
    socket.onDrop(drops);

    let switched = false;
    const switching = socket.subscribeToSession("b").then(() => {
      switched = true;
    });
    await vi.advanceTimersByTimeAsync(1000);
    const reopened = FakeWebSocket.latest();
    expect(reopened).not.toBe(ws);
    expect(reopened.query.get("session_id")).toBe("b");
    expect(switched).toBe(false);

    reopened.open();
    await vi.advanceTimersByTimeAsync(200);
    await switching;
    expect(switched).toBe(true);
    expect(drops).not.toHaveBeenCalled();
    expect(socket.getCurrentSessionId()).toBe("b");
  });

  it("reports a real drop after a switch whose close was overtaken by a retry", async () => {
    const { socket, ws } = await openSocket("a");
    const drops = vi.fn();
    socket.onDrop(drops);
    const switching = socket.subscribeToSession("b");
    switching.catch(() => {});
    // The page comes back online before the old socket's close arrives.
    socket.retryNow();
    expect(ws.closedByClient).toBe(true);
    const reopened = FakeWebSocket.latest();
    expect(reopened.query.get("session_id")).toBe("b");
    reopened.open();
    await vi.advanceTimersByTimeAsync(200);
    await switching;
    expect(drops).not.toHaveBeenCalled();

    reopened.fail();
    expect(drops).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["refused", (ws: FakeWebSocket) => ws.serverClose(4403), "WebSocket refused"],
    ["disconnected", (_ws: FakeWebSocket, socket: RealtimeSocket) => socket.disconnect(), "WebSocket disconnected"],
    ["never reopened", () => {}, "Timed out switching to session b"],
  ])("stops waiting for a switch when the socket is %s", async (_name, happen, error) => {
    const { socket } = await openSocket("a");
    const switching = socket.subscribeToSession("b");
    switching.catch(() => {});
    await vi.advanceTimersByTimeAsync(1000);
    const reopened = FakeWebSocket.latest();
    happen(reopened, socket);
    await vi.advanceTimersByTimeAsync(60000);
    await expect(switching).rejects.toThrow(error);
  });
});
