import { act, renderHook } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { FakeWebSocket, fakeSocketsEachTest } from "../../testing/fakeWebSocket";
import { row } from "../../testing/engineScript";
import { useDmConversation, type DmApi } from "./useDmConversation";

fakeSocketsEachTest({ fakeTimers: true });

test("a retracted voice turn is discarded, its chunks dropped, and only its own row deleted", async () => {
  let stored = [row(5, "assistant", "Earlier")];
  const api: DmApi = {
    getMessages: vi.fn(async () => ({ messages: stored, has_more: false })),
    deleteMessage: vi.fn(async () => ({})),
  };
  const { result } = renderHook(() => useDmConversation("s1", api));
  const ws = FakeWebSocket.latest();
  act(() => {
    ws.open();
    ws.receive({ type: "connection_ack", payload: {} });
  });
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });

  await act(async () => {
    expect(await result.current.sendVoice("call mom")).toBe(true);
  });
  const sent = ws.sent.find((frame) => frame.type === "send_message")!.payload;
  expect(sent).toMatchObject({ prompt: "call mom", metadata: { voice: true } });
  expect(result.current.awaitingSpokenReply).toBe(true);

  // The server stored the turn, and a row with the same words sent from elsewhere.
  stored = [row(5, "assistant", "Earlier"), { ...row(6, "user", "call mom"), request_id: "elsewhere" }, { ...row(7, "user", "call mom"), request_id: sent.request_id as string }];
  act(() => result.current.retractVoice());
  act(() => ws.receive({ type: "stream_chunk", payload: { type: "content_delta", request_id: sent.request_id, content: "Calling" } }));
  expect(result.current.engine.streamingText).toBe("");
  await act(async () => {
    await vi.advanceTimersByTimeAsync(2000);
  });
  expect(result.current.engine.streamingText).toBe("");
  expect(result.current.awaitingSpokenReply).toBe(false);
  expect(api.deleteMessage).toHaveBeenCalledTimes(1);
  expect(api.deleteMessage).toHaveBeenCalledWith("s1", 7);
  expect(ws.sent.filter((frame) => frame.type === "stop_agent").map((frame) => frame.payload.mode)).toEqual(["discard", "discard", "discard"]);
});

test("the wait for a spoken reply ends after 45 seconds", async () => {
  const api: DmApi = { getMessages: async () => ({ messages: [] }), deleteMessage: vi.fn() };
  const { result } = renderHook(() => useDmConversation("s1", api));
  const ws = FakeWebSocket.latest();
  act(() => ws.open());
  await act(async () => {
    await result.current.sendVoice("hello");
  });
  expect(result.current.awaitingSpokenReply).toBe(true);
  act(() => vi.advanceTimersByTime(44999));
  expect(result.current.awaitingSpokenReply).toBe(true);
  act(() => vi.advanceTimersByTime(1));
  expect(result.current.awaitingSpokenReply).toBe(false);
});
