import { act, renderHook } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { FakeWebSocket, fakeSocketsEachTest } from "../../testing/fakeWebSocket";
import { useUnifiedConversation, type UnifiedApi } from "./useUnifiedConversation";

fakeSocketsEachTest();

async function settle() {
  await act(async () => {
    for (let round = 0; round < 4; round += 1) await Promise.resolve();
  });
}

test("follows the routed session, and undo corrects the routing and sends the prompt again", async () => {
  const api: UnifiedApi = {
    getMessages: vi.fn(async () => ({ messages: [] })),
    getUnifiedDmFeed: vi.fn(async () => ({ messages: [{ id: 1, role: "assistant", content: "Hi", created_at: "", session_id: "s1" }] })),
    correctRouting: vi.fn(async () => ({})),
    markThreadRead: vi.fn(async () => ({})),
  };
  const { result } = renderHook(() => useUnifiedConversation("a1", api));
  const ws = FakeWebSocket.latest();
  expect(ws.query.get("session_id")).toBe("unified:a1");
  act(() => {
    ws.open();
    ws.receive({ type: "connection_ack", payload: {} });
  });
  await settle();
  expect(result.current.unified.followed).toBe("s1");
  const subscriptions = () => ws.sent.filter((frame) => frame.type === "subscribe_session").map((frame) => frame.payload.session_id);
  expect(subscriptions()).toEqual(["s1"]);

  await act(async () => {
    await result.current.send("file my taxes");
  });
  const first = ws.sent.filter((frame) => frame.type === "send_message").at(-1)!.payload;
  expect(first).toMatchObject({ session_id: "s1", unified: true, agent_id: "a1", prompt: "file my taxes" });
  expect(result.current.rows.at(-1)).toMatchObject({ content: "file my taxes", awaiting_route: true });

  act(() =>
    ws.receive({
      type: "stream_chunk",
      payload: { type: "routing", request_id: first.request_id, session_id: "s2", metadata: { decision_id: "d1", kind: "new", session_title: "Taxes" } },
    }),
  );
  expect(result.current.unified.followed).toBe("s2");
  expect(subscriptions()).toEqual(["s1", "s2"]);
  expect(result.current.unified.chips).toMatchObject([{ decisionId: "d1", previousSessionId: "s1", corrected: false }]);

  await act(async () => {
    result.current.undo("d1");
  });
  await settle();
  expect(api.correctRouting).toHaveBeenCalledWith("d1", "s1");
  expect(subscriptions()).toEqual(["s1", "s2", "s1"]);
  const again = ws.sent.filter((frame) => frame.type === "send_message").at(-1)!.payload;
  expect(again).toMatchObject({ session_id: "s1", prompt: "file my taxes", unified: true });
  expect(again.request_id).not.toBe(first.request_id);
});

test("a queued reply whose run had ended goes out again, and the feed is read once the server has it", async () => {
  const api: UnifiedApi = {
    getMessages: vi.fn(async () => ({ messages: [] })),
    getUnifiedDmFeed: vi.fn(async () => ({ messages: [] })),
    correctRouting: vi.fn(async () => ({})),
    markThreadRead: vi.fn(async () => ({})),
  };
  const { result } = renderHook(() => useUnifiedConversation("a1", api));
  const ws = FakeWebSocket.latest();
  act(() => {
    ws.open();
    ws.receive({ type: "connection_ack", payload: {} });
  });
  await settle();
  act(() => result.current.engine.queue("yes, book it", "on_complete", { messageId: 3 }));
  const queuedId = ws.sent.find((frame) => frame.type === "queue_message")!.payload.queued_id;
  act(() => ws.receive({ type: "queued_ack", payload: { queued_id: queuedId, no_active_run: true } }));
  const resent = ws.sent.filter((frame) => frame.type === "send_message").at(-1)!.payload;
  expect(resent).toMatchObject({ prompt: "yes, book it", reply_to_message_id: 3 });
  const reads = vi.mocked(api.getUnifiedDmFeed).mock.calls.length;
  act(() => ws.receive({ type: "message_received", payload: { request_id: resent.request_id } }));
  await settle();
  expect(api.getUnifiedDmFeed).toHaveBeenCalledTimes(reads + 1);
});

test.each([
  ["never goes out on a closed socket", "closed"],
  ["the server refuses", "refused"],
])("a unified send that %s takes its pending row with it, and the rest stay", async (_, how) => {
  const api: UnifiedApi = {
    getMessages: vi.fn(async () => ({ messages: [] })),
    getUnifiedDmFeed: vi.fn(async () => ({ messages: [{ id: 1, role: "assistant", content: "Hi", created_at: "", session_id: "s1" }] })),
    correctRouting: vi.fn(async () => ({})),
    markThreadRead: vi.fn(async () => ({})),
  };
  const { result } = renderHook(() => useUnifiedConversation("a1", api));
  const ws = FakeWebSocket.latest();
  act(() => {
    ws.open();
    ws.receive({ type: "connection_ack", payload: {} });
  });
  await settle();
  await act(async () => {
    await result.current.send("kept while it waits");
  });
  if (how === "closed") act(() => ws.serverClose(1006));
  let sent = true;
  await act(async () => {
    sent = await result.current.send("file my taxes");
  });
  if (how === "refused") {
    expect(sent).toBe(true);
    const request = ws.sent.filter((frame) => frame.type === "send_message").at(-1)!.payload.request_id;
    expect(result.current.rows.at(-1)).toMatchObject({ content: "file my taxes", awaiting_route: true });
    act(() => ws.receive({ type: "error", payload: { code: "REPLY_TARGET_INVALID", message: "No.", request_id: request } }));
  } else {
    expect(sent).toBe(false);
  }
  expect(result.current.rows.map((row) => row.content)).toEqual(["Hi", "kept while it waits"]);
});

test("a unified conversation that names no agent opens no socket", async () => {
  const api: UnifiedApi = {
    getMessages: vi.fn(async () => ({ messages: [] })),
    getUnifiedDmFeed: vi.fn(async () => ({ messages: [] })),
    correctRouting: vi.fn(async () => ({})),
    markThreadRead: vi.fn(async () => ({})),
  };
  renderHook(() => useUnifiedConversation("", api));
  await settle();
  expect(FakeWebSocket.sockets).toEqual([]);
});
