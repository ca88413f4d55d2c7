import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { ApiClient } from "../api/apiClient";
import { noteSignedInUser } from "../api/signInGeneration";
import { THREAD_POLL_MS, useTeamThread } from "./useTeamThread";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function fakeApi() {
  const reads = { channel: 0, messages: 0 };
  const api = {
    teamChannels: {
      get: () => {
        reads.channel += 1;
        return Promise.resolve({ id: "c", space_class: "internal", members: [] });
      },
      messages: () => {
        reads.messages += 1;
        return Promise.resolve({ messages: [] });
      },
    },
  } as unknown as ApiClient;
  return { api, reads };
}

test("a team thread reads its channel and messages every 4 s and stops when the view closes", async () => {
  const { api, reads } = fakeApi();
  const view = renderHook(() => useTeamThread(api, "t", "c", "th"));
  await act(async () => vi.advanceTimersByTimeAsync(THREAD_POLL_MS * 2));
  expect(reads).toEqual({ channel: 3, messages: 3 });
  view.unmount();
  await act(async () => vi.advanceTimersByTimeAsync(THREAD_POLL_MS * 3));
  expect(reads).toEqual({ channel: 3, messages: 3 });
});

test("a team thread stops reading once another person signs in", async () => {
  const { api, reads } = fakeApi();
  noteSignedInUser("user-ana");
  renderHook(() => useTeamThread(api, "t", "c", "th"));
  await act(async () => vi.advanceTimersByTimeAsync(THREAD_POLL_MS));
  expect(reads.messages).toBe(2);
  noteSignedInUser("user-ben");
  await act(async () => vi.advanceTimersByTimeAsync(THREAD_POLL_MS * 3));
  expect(reads.messages).toBe(2);
});

test("only a first read that fails, with none before it, leaves the thread unreadable", async () => {
  const { api } = fakeApi();
  let fail = false;
  const messages = api.teamChannels.messages;
  (api.teamChannels as { messages: unknown }).messages = (...args: unknown[]) => (fail ? Promise.reject(new Error("down")) : (messages as (...a: unknown[]) => unknown)(...args));
  const view = renderHook(() => useTeamThread(api, "t", "c", "th"));
  await act(async () => vi.advanceTimersByTimeAsync(0));
  fail = true;
  await act(async () => vi.advanceTimersByTimeAsync(THREAD_POLL_MS));
  expect(view.result.current.failed).toBe(false);
});
