import { beforeEach, describe, expect, test } from "vitest";
import { setCurrentLanguage } from "../../client/i18n/currentLanguage";
import { deferred } from "../../testing/fakeTransport";
import { createBridgeTransport } from "./bridgeTransport";
import { fakeCommands, type FakeCommands } from "../../testing/fakeCommands";

type Socket = WebSocket & { socketId: string };

let fake: FakeCommands;
let Bridged: new (path: string) => WebSocket;

beforeEach(() => {
  setCurrentLanguage("en");
  fake = fakeCommands();
  Bridged = createBridgeTransport(fake.commands).WebSocket;
});

const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

/** Every event the socket fires, in order, as [type, the members that matter]. */
function watch(socket: WebSocket) {
  const seen: [string, unknown][] = [];
  socket.onopen = () => seen.push(["open", socket.readyState]);
  socket.onerror = () => seen.push(["error", socket.readyState]);
  socket.onmessage = (event) => seen.push(["message", event.data]);
  socket.onclose = (event) => seen.push(["close", { code: event.code, reason: event.reason, wasClean: event.wasClean }]);
  return seen;
}

async function opened(path = "/api/ws?token=a?b") {
  const socket = new Bridged(path) as Socket;
  const seen = watch(socket);
  await settled();
  return { socket, seen };
}

describe("opening", () => {
  test("sends its id with the path split at the first question mark, then opens", async () => {
    const { socket, seen } = await opened();
    expect(socket.url).toBe("/api/ws?token=a?b");
    expect(fake.calls.find((call) => call.op === "ovra.ws.open")!.params).toEqual({
      socket: socket.socketId,
      path: "/api/ws",
      query: "token=a?b",
    });
    expect(socket.socketId).toMatch(/^w-[0-9a-z]+-[0-9a-z]+$/);
    expect(seen).toEqual([["open", 1]]);
    expect([socket.protocol, socket.extensions, socket.bufferedAmount, socket.binaryType]).toEqual(["", "", 0, "blob"]);
    const statics = Bridged as unknown as { CONNECTING: number; CLOSED: number };
    expect([statics.CONNECTING, socket.OPEN, socket.CLOSING, statics.CLOSED]).toEqual([0, 1, 2, 3]);
  });

  test("messages that arrive before the open reply are delivered right after open, in order", async () => {
    const reply = deferred<unknown>();
    fake.script("ovra.ws.open", () => reply.promise);
    const socket = new Bridged("/api/ws") as Socket;
    const seen = watch(socket);
    await settled();
    fake.push({ event: "ovra.ws.message", socket: socket.socketId, text: "one" });
    fake.push({ event: "ovra.ws.message", socket: socket.socketId, text: "two" });
    expect(seen).toEqual([]);
    reply.resolve({ ok: true });
    await settled();
    expect(seen).toEqual([["open", 1], ["message", "one"], ["message", "two"]]);
  });

  test("closed by the agent before its open reply: the messages that came first, then the close", async () => {
    fake.script("ovra.ws.open", () => new Promise(() => {}));
    const socket = new Bridged("/api/ws") as Socket;
    const seen = watch(socket);
    await settled();
    fake.push({ event: "ovra.ws.message", socket: socket.socketId, text: "one" });
    fake.push({ event: "ovra.ws.message", socket: socket.socketId, text: "two" });
    fake.push({ event: "ovra.ws.closed", socket: socket.socketId, code: 1000, reason: "done" });
    expect(seen).toEqual([
      ["open", 1],
      ["message", "one"],
      ["message", "two"],
      ["close", { code: 1000, reason: "done", wasClean: true }],
    ]);
  });

  test("a refused open fires error, then close 1006 with the refusal text", async () => {
    fake.script("ovra.ws.open", () => ({ ok: false, error: "No such route." }));
    const { socket, seen } = await opened();
    expect(seen).toEqual([["error", 0], ["close", { code: 1006, reason: "No such route.", wasClean: false }]]);
    expect(socket.readyState).toBe(3);
  });

  test("closed while connecting: close 1000 at once, no open, and the agent is told when it answers", async () => {
    const reply = deferred<unknown>();
    fake.script("ovra.ws.open", () => reply.promise);
    const socket = new Bridged("/api/ws") as Socket;
    const seen = watch(socket);
    await settled();
    socket.close();
    expect(seen).toEqual([["close", { code: 1000, reason: "", wasClean: true }]]);
    expect(fake.ops()).not.toContain("ovra.ws.close");
    reply.resolve({ ok: true });
    await settled();
    expect(seen).toHaveLength(1);
    expect(fake.calls.at(-1)).toEqual({ op: "ovra.ws.close", params: { socket: socket.socketId } });
  });
});

describe("traffic", () => {
  test("text and binary messages are delivered as the binary type asks", async () => {
    const { socket, seen } = await opened();
    fake.push({ event: "ovra.ws.message", socket: socket.socketId, text: "hello" });
    fake.push({ event: "ovra.ws.message", socket: socket.socketId, data_base64: "AAEC" });
    socket.binaryType = "arraybuffer";
    fake.push({ event: "ovra.ws.message", socket: socket.socketId, data_base64: "AAEC" });
    fake.push({ event: "ovra.ws.message", socket: "w-other", text: "not mine" });
    expect(seen.map(([type]) => type)).toEqual(["open", "message", "message", "message"]);
    expect(seen[1]![1]).toBe("hello");
    expect(seen[2]![1]).toBeInstanceOf(Blob);
    expect(new Uint8Array(await (seen[2]![1] as Blob).arrayBuffer())).toEqual(new Uint8Array([0, 1, 2]));
    expect(new Uint8Array(seen[3]![1] as ArrayBuffer)).toEqual(new Uint8Array([0, 1, 2]));
  });

  test("sends reach the agent in the order sent, a slow blob included", async () => {
    const { socket } = await opened();
    socket.send(new Blob([new Uint8Array([1, 2])]));
    socket.send("after the blob");
    const buffer = new Uint8Array([9, 9, 9]);
    socket.send(buffer.subarray(1));
    buffer[1] = 0; // changed after sending: the message must not change with it
    await new Promise((resolve) => setTimeout(resolve, 20));
    const sends = fake.calls.filter((call) => call.op === "ovra.ws.send").map((call) => call.params);
    expect(sends).toEqual([
      { socket: socket.socketId, data_base64: "AQI=" },
      { socket: socket.socketId, text: "after the blob" },
      { socket: socket.socketId, data_base64: "CQk=" },
    ]);
  });

  test.each([
    ["after open", false],
    ["before the open reply", true],
  ])("a message that does not decode, %s, fails the socket with 1006", async (_name, early) => {
    const reply = deferred<unknown>();
    fake.script("ovra.ws.open", () => reply.promise);
    const socket = new Bridged("/api/ws") as Socket;
    const seen = watch(socket);
    await settled();
    if (!early) {
      reply.resolve({ ok: true });
      await settled();
    }
    fake.push({ event: "ovra.ws.message", socket: socket.socketId, data_base64: "not*base64" });
    fake.push({ event: "ovra.ws.message", socket: socket.socketId, text: "after" });
    reply.resolve({ ok: true });
    await settled();
    expect(seen).toEqual([["open", 1], ["error", 1], ["close", { code: 1006, reason: "", wasClean: false }]]);
    expect(fake.ops()).toContain("ovra.ws.close");
  });

  test("counts the bytes the agent has not taken yet in bufferedAmount", async () => {
    const taken = deferred<unknown>();
    fake.script("ovra.ws.send", () => taken.promise);
    const { socket } = await opened();
    socket.send("héllo");
    socket.send(new Uint8Array(3));
    socket.send(new Blob([new Uint8Array(4)]));
    expect(socket.bufferedAmount).toBe(6 + 3 + 4);
    taken.resolve({ ok: true });
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(socket.bufferedAmount).toBe(0);
  });

  test("a refused send fires error and the socket stays open", async () => {
    fake.script("ovra.ws.send", () => ({ ok: false, error: "Gone." }));
    const { socket, seen } = await opened();
    socket.send("x");
    await settled();
    expect(seen).toEqual([["open", 1], ["error", 1]]);
    expect(socket.readyState).toBe(1);
  });

  test("sending while not open throws an invalid-state error", async () => {
    const socket = new Bridged("/api/ws");
    expect(() => socket.send("early")).toThrow(expect.objectContaining({ name: "InvalidStateError", message: "The socket is not open." }));
  });

  test("listeners see the same events as the on-properties, after them", async () => {
    const socket = new Bridged("/api/ws") as Socket;
    const order: string[] = [];
    socket.onopen = () => order.push("property");
    socket.addEventListener("open", () => order.push("listener"));
    await settled();
    expect(order).toEqual(["property", "listener"]);
  });
});

describe("closing", () => {
  test("close of an open socket waits for the agent's closed event", async () => {
    const { socket, seen } = await opened();
    socket.close();
    expect(socket.readyState).toBe(2);
    await settled();
    expect(fake.calls.at(-1)).toEqual({ op: "ovra.ws.close", params: { socket: socket.socketId } });
    socket.close();
    fake.push({ event: "ovra.ws.closed", socket: socket.socketId, code: 1000, reason: "bye" });
    fake.push({ event: "ovra.ws.closed", socket: socket.socketId, code: 1000, reason: "again" });
    expect(seen).toEqual([["open", 1], ["close", { code: 1000, reason: "bye", wasClean: true }]]);
    expect(fake.ops().filter((op) => op === "ovra.ws.close")).toHaveLength(1);
  });

  test.each([
    [{}, 1006, ""],
    [{ code: 0, reason: "x" }, 1006, "x"],
    [{ code: "1000" }, 1006, ""],
    [{ code: 4001, reason: "kicked" }, 4001, "kicked"],
  ])("a closed event %j closes with %i", async (members, code, reason) => {
    const { socket, seen } = await opened();
    fake.push({ event: "ovra.ws.closed", socket: socket.socketId, ...members });
    expect(seen.at(-1)).toEqual(["close", { code, reason, wasClean: false }]);
  });

  test("losing the link closes every socket with 1006 and the lost-connection text", async () => {
    const first = await opened("/a");
    const second = await opened("/b");
    fake.connection(false);
    for (const { seen } of [first, second]) {
      expect(seen.at(-1)).toEqual(["close", { code: 1006, reason: "Lost the connection to Ovra on this computer.", wasClean: false }]);
    }
  });

  test("losing the link while connecting fails the socket at once", async () => {
    fake.script("ovra.ws.open", () => new Promise(() => {}));
    const socket = new Bridged("/api/ws");
    const seen = watch(socket);
    await settled();
    fake.connection(false);
    expect(seen).toEqual([["error", 0], ["close", { code: 1006, reason: "Lost the connection to Ovra on this computer.", wasClean: false }]]);
  });
});
