import { act, renderHook } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { fakeSocketsEachTest } from "../../testing/fakeWebSocket";
import { useChannelConversation, type ChannelApi } from "./useChannelConversation";

fakeSocketsEachTest({ fakeTimers: true });

const t = (key: string, values?: Record<string, string | number>) => `${key}${values ? ` ${values.files}` : ""}`;

function channelApi(overrides: Partial<ChannelApi> = {}): ChannelApi {
  return {
    getThreadMessages: vi.fn(async () => ({ messages: [] })),
    postThreadMessage: vi.fn(async () => ({})),
    postThreadMessageWithAttachments: vi.fn(async () => ({})),
    queueThreadMessage: vi.fn(async () => ({})),
    cancelThreadQueue: vi.fn(async () => ({})),
    stopThreadProcessing: vi.fn(async () => ({})),
    ...overrides,
  };
}

async function flush() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

test("a post reloads the thread, signals activity three times and names the files the server refused", async () => {
  const api = channelApi({
    postThreadMessageWithAttachments: vi.fn(async () => ({ attachments_rejected: [{ name: "x.exe", reason: "not allowed" }] })),
  });
  const onActivity = vi.fn();
  const { result } = renderHook(() => useChannelConversation("c1", "t1", api, t, { onActivity }));
  await flush();
  let outcome: unknown;
  await act(async () => {
    outcome = await result.current.post("see attached", [new File(["x"], "x.exe")]);
  });
  expect(outcome).toEqual({ ok: true, notice: "conversation.attachments.notAttached x.exe (not allowed)" });
  expect(api.getThreadMessages).toHaveBeenCalledTimes(2);
  expect(onActivity).toHaveBeenCalledTimes(1);
  await act(async () => {
    await vi.advanceTimersByTimeAsync(2500);
  });
  expect(onActivity).toHaveBeenCalledTimes(3);
});

test("a failed post gives the text back with the error", async () => {
  const api = channelApi({ postThreadMessage: vi.fn(async () => Promise.reject(new Error("Thread is archived"))) });
  const { result } = renderHook(() => useChannelConversation("c1", "t1", api, t));
  let outcome: unknown;
  await act(async () => {
    outcome = await result.current.post("hello");
  });
  expect(outcome).toEqual({ ok: false, error: "Thread is archived" });
  expect(result.current.engine.restored).toMatchObject({ text: "hello" });
});

test("a queued reply that fired at once clears the chip and reloads; a failed one gives its text back", async () => {
  const queueThreadMessage = vi.fn(async (): Promise<unknown> => ({ fired_now: true }));
  const api = channelApi({ queueThreadMessage });
  const { result } = renderHook(() => useChannelConversation("c1", "t1", api, t));
  await flush();
  act(() => result.current.queue("then this", "on_complete"));
  expect(result.current.engine.chip).toMatchObject({ text: "then this" });
  await flush();
  expect(result.current.engine.chip).toBeNull();
  expect(api.getThreadMessages).toHaveBeenCalledTimes(2);
  expect(queueThreadMessage).toHaveBeenCalledWith("c1", "t1", { text: "then this", when: "on_complete", queued_id: expect.any(String) });

  queueThreadMessage.mockImplementationOnce(async () => Promise.reject(new Error("offline")));
  act(() => result.current.queue("and this", "next"));
  await flush();
  expect(result.current.engine.chip).toBeNull();
  expect(result.current.engine.restored).toMatchObject({ text: "and this" });
});

test("a post that answers after the view has gone sets no later activity signals", async () => {
  let answer: (reply: unknown) => void = () => undefined;
  const api = channelApi({ postThreadMessage: vi.fn(() => new Promise((resolve) => (answer = resolve))) });
  const onActivity = vi.fn();
  const { result, unmount } = renderHook(() => useChannelConversation("c1", "t1", api, t, { onActivity }));
  await flush();
  let posted: Promise<unknown> = Promise.resolve();
  act(() => {
    posted = result.current.post("on my way");
  });
  unmount();
  await act(async () => {
    answer({});
    await posted;
  });
  const signalledWhenAnswered = onActivity.mock.calls.length;
  await act(async () => {
    await vi.advanceTimersByTimeAsync(3000);
  });
  expect(onActivity).toHaveBeenCalledTimes(signalledWhenAnswered);
});
