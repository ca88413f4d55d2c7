import { act, renderHook } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { FakeWebSocket, fakeSocketsEachTest } from "../../testing/fakeWebSocket";
import type { ConversationApi } from "./conversationApi";
import { row } from "../../testing/engineScript";
import { useConversation, type ConversationOptions } from "./useConversation";

fakeSocketsEachTest({ fakeTimers: true });

function pages(answers: Record<string, unknown[]>): ConversationApi & { calls: string[] } {
  const calls: string[] = [];
  return {
    calls,
    getMessages: async (sessionId) => {
      calls.push(sessionId);
      return { messages: answers[sessionId] ?? [], has_more: false };
    },
  };
}

async function settle() {
  await act(async () => {
    await Promise.resolve();
    await Promise.resolve();
  });
}

function connected(options: ConversationOptions) {
  const hook = renderHook((props: ConversationOptions) => useConversation(props), { initialProps: options });
  const ws = FakeWebSocket.latest();
  act(() => {
    ws.open();
    ws.receive({ type: "connection_ack", payload: {} });
  });
  return { ...hook, ws };
}

test("follows the conversation, streams the reply and reloads when the stored reply arrives", async () => {
  const api = pages({ s1: [row(1, "user", "Hi")] });
  const onDelta = vi.fn();
  const onComplete = vi.fn();
  const { result, ws } = connected({ convId: "s1", api, callbacks: { onDelta, onComplete } });
  expect(ws.path).toBe("/api/ws?api_key=key&session_id=s1");
  await settle();
  expect(result.current.messages.map((message) => message.content)).toEqual(["Hi"]);
  expect(result.current.canWrite).toBe(true);

  act(() => {
    ws.receive({ type: "stream_chunk", payload: { type: "content_start", request_id: "r1" } });
    ws.receive({ type: "stream_chunk", payload: { type: "content_delta", content: "Hello" } });
  });
  expect(result.current).toMatchObject({ streaming: true, streamingText: "Hello" });
  expect(onDelta).toHaveBeenCalledWith("Hello");

  act(() => ws.receive({ type: "agent_response", payload: { id: 2 } }));
  expect(onComplete).toHaveBeenCalledTimes(1);
  expect(result.current.streaming).toBe(false);
  expect(api.calls).toEqual(["s1", "s1"]);
});

test("a send on a closed socket resolves false and gives the text back", async () => {
  const api = pages({});
  const { result, ws } = connected({ convId: "s1", api });
  act(() => ws.fail());
  let ok = true;
  await act(async () => {
    ok = await result.current.send("Are you there?");
  });
  expect(ok).toBe(false);
  expect(result.current.phase?.stage).toBe("send_failed");
  expect(result.current.restored).toMatchObject({ text: "Are you there?" });
});

test("a send with a file carries it as base64 under its name", async () => {
  const { result, ws } = connected({ convId: "s1", api: pages({}) });
  let ok = false;
  await act(async () => {
    ok = await result.current.send("See file", { attachments: [new File(["hi!"], "note.txt")] });
  });
  expect(ok).toBe(true);
  expect(ws.sent.at(-1)).toMatchObject({
    type: "send_message",
    payload: { prompt: "See file", attachments: [{ name: "note.txt", content_base64: "aGkh" }] },
  });
});

test("a page of the conversation left behind does not land in the next one", async () => {
  const answers = new Map<string, (body: unknown) => void>();
  const api: ConversationApi = {
    getMessages: (sessionId) => new Promise((resolve) => answers.set(sessionId, resolve)),
  };
  const { result, rerender } = connected({ convId: "s1", api });
  rerender({ convId: "s2", api });
  await settle();
  answers.get("s1")!({ messages: [row(1)], has_more: false });
  await settle();
  answers.get("s2")!({ messages: [row(9)], has_more: false });
  await settle();
  expect(result.current.convId).toBe("s2");
  expect(result.current.messages.map((message) => message.id)).toEqual([9]);
});

test("a declined turn clears itself after 900 ms", () => {
  const { result, ws } = connected({ convId: "s1", api: pages({}) });
  act(() => ws.receive({ type: "stream_chunk", payload: { type: "complete", metadata: { skipped: true } } }));
  expect(result.current.declined).toBe(true);
  act(() => vi.advanceTimersByTime(899));
  expect(result.current.declined).toBe(true);
  act(() => vi.advanceTimersByTime(1));
  expect(result.current.declined).toBe(false);
});
