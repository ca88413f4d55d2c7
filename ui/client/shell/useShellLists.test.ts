import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { ApiClient } from "../api/apiClient";
import { ApprovalStore } from "../approvals/ApprovalStore";
import type { RealtimeConnection } from "../realtime/useRealtime";
import { INBOX_SETTLE_MS, POLL_MS, TEAMS_CHANGED, unreadTotal, useShellLists } from "./useShellLists";

interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (error: unknown) => void;
}
function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

type Handler = (message: { payload: Record<string, unknown> }) => void;

function fakeRealtime(connected = true) {
  const handlers = new Map<string, Set<Handler>>();
  const realtime = {
    connected,
    on: (type: string, handler: Handler) => {
      if (!handlers.has(type)) handlers.set(type, new Set());
      handlers.get(type)!.add(handler);
    },
    off: (type: string, handler: Handler) => handlers.get(type)?.delete(handler),
  } as unknown as RealtimeConnection;
  const emit = (type: string, payload: Record<string, unknown>) => handlers.get(type)?.forEach((handler) => handler({ payload }));
  return { realtime, emit };
}

/** A server whose inbox answers are handed out by the test, one per read, in order. */
function fakeApi() {
  const inboxAnswers: Deferred<unknown>[] = [];
  const teamsAnswers: Deferred<unknown>[] = [];
  const api = {
    listAgents: vi.fn(async () => []),
    listChannels: vi.fn(async () => []),
    listSessions: vi.fn(async () => []),
    getInbox: vi.fn(() => {
      const answer = deferred<unknown>();
      inboxAnswers.push(answer);
      return answer.promise;
    }),
    listWorkSessions: vi.fn(async () => []),
    getAgentDms: vi.fn(async () => []),
    getUnifiedDmsAvailability: vi.fn(async () => ({ enabled: false })),
    getAgentDmsAvailability: vi.fn(async () => ({ enabled: false })),
    listMyTeams: vi.fn(() => {
      const answer = deferred<unknown>();
      teamsAnswers.push(answer);
      return answer.promise;
    }),
    listTeamAgents: vi.fn(async () => ({ agents: [] })),
    teamChannels: { list: vi.fn(async () => ({ channels: [] })) },
    markThreadRead: vi.fn(async () => undefined),
  };
  return { api, inboxAnswers, teamsAnswers };
}

const row = (title: string, unread = 0) => ({ session_id: title, title, unread_count: unread });
const titles = (inbox: readonly { title?: string | null }[]) => inbox.map((item) => item.title);

let visibility: DocumentVisibilityState = "visible";
function setVisibility(state: DocumentVisibilityState) {
  visibility = state;
  document.dispatchEvent(new Event("visibilitychange"));
}

beforeEach(() => {
  vi.useFakeTimers();
  visibility = "visible";
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function mount(openSessionId: string | null = null, connected = true) {
  const server = fakeApi();
  const socket = fakeRealtime(connected);
  const approvals = new ApprovalStore();
  const hook = renderHook(
    ({ open, realtime }) => useShellLists(server.api as unknown as ApiClient, realtime, open, approvals),
    { initialProps: { open: openSessionId, realtime: socket.realtime } },
  );
  return { ...server, ...socket, hook };
}

// Lets the settled answers run through the hook's awaits.
const flush = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));

describe("the shell's lists", () => {
  test("a load overtaken by a newer one is dropped, whichever answers last", async () => {
    const { hook, inboxAnswers } = mount();
    await flush();
    act(() => void hook.result.current.reload());
    await flush();
    expect(inboxAnswers).toHaveLength(2);
    inboxAnswers[1]!.resolve([row("newer")]);
    await flush();
    inboxAnswers[0]!.resolve([row("older")]);
    await flush();
    expect(titles(hook.result.current.lists.inbox)).toEqual(["newer"]);
  });

  test("a failed load leaves the lists that were there", async () => {
    const { hook, inboxAnswers } = mount();
    await flush();
    inboxAnswers[0]!.resolve([row("kept")]);
    await flush();
    act(() => void hook.result.current.reload());
    await flush();
    inboxAnswers[1]!.reject(new Error("offline"));
    await flush();
    expect(titles(hook.result.current.lists.inbox)).toEqual(["kept"]);
    expect(hook.result.current.lists.loaded).toBe(true);
  });

  test("an inbox change of the open conversation marks it read, then reloads; others settle into one reload", async () => {
    const { api, emit, inboxAnswers } = mount("open-1");
    await flush();
    const reads = () => inboxAnswers.length;
    const before = reads();
    act(() => emit("inbox_changed", { session_id: "open-1", read: false }));
    await flush();
    expect(api.markThreadRead).toHaveBeenCalledWith("open-1");
    expect(reads()).toBe(before + 1);

    // A read of the open conversation, and changes elsewhere, are not marked again.
    act(() => emit("inbox_changed", { session_id: "open-1", read: true }));
    act(() => emit("inbox_changed", { session_id: "other", read: false }));
    act(() => emit("inbox_changed", { session_id: "other", read: false }));
    await act(async () => void await vi.advanceTimersByTimeAsync(INBOX_SETTLE_MS - 1));
    expect(reads()).toBe(before + 1);
    await act(async () => void await vi.advanceTimersByTimeAsync(1));
    expect(reads()).toBe(before + 2);
    expect(api.markThreadRead).toHaveBeenCalledTimes(1);
  });

  test("a change of the open conversation while the page is hidden is not marked read", async () => {
    const { api, emit } = mount("open-1");
    await flush();
    visibility = "hidden";
    act(() => emit("inbox_changed", { session_id: "open-1", read: false }));
    await act(async () => void await vi.advanceTimersByTimeAsync(INBOX_SETTLE_MS));
    expect(api.markThreadRead).not.toHaveBeenCalled();
  });

  test("polls every 25 s only while visible, and catches up on becoming visible", async () => {
    const { inboxAnswers } = mount();
    await flush();
    const start = inboxAnswers.length;
    await act(async () => void await vi.advanceTimersByTimeAsync(POLL_MS));
    expect(inboxAnswers.length).toBe(start + 1);
    act(() => setVisibility("hidden"));
    await act(async () => void await vi.advanceTimersByTimeAsync(POLL_MS * 3));
    expect(inboxAnswers.length).toBe(start + 1);
    act(() => setVisibility("visible"));
    await flush();
    expect(inboxAnswers.length).toBe(start + 2);
  });

  test("reloads when the socket comes back, not on its first connection", async () => {
    const { hook, realtime, inboxAnswers } = mount(null, false);
    await flush();
    const start = inboxAnswers.length;
    hook.rerender({ open: null, realtime: { ...realtime, connected: true } });
    await flush();
    expect(inboxAnswers.length).toBe(start);
    hook.rerender({ open: null, realtime: { ...realtime, connected: false } });
    hook.rerender({ open: null, realtime: { ...realtime, connected: true } });
    await flush();
    expect(inboxAnswers.length).toBe(start + 1);
  });

  test("teams reload on a team change, and an overtaken answer cannot bring back the old list", async () => {
    const { hook, teamsAnswers } = mount();
    await flush();
    expect(teamsAnswers).toHaveLength(1);
    act(() => void window.dispatchEvent(new Event(TEAMS_CHANGED)));
    await flush();
    expect(teamsAnswers).toHaveLength(2);
    teamsAnswers[1]!.resolve({ teams: [{ id: "t-new", name: "New" }] });
    await flush();
    teamsAnswers[0]!.resolve({ teams: [{ id: "t-old", name: "Old" }] });
    await flush();
    expect(hook.result.current.lists.teams.map((team) => team.id)).toEqual(["t-new"]);
  });
});

test("the unread total adds up the counts the inbox's rows show, and nothing else", () => {
  expect(
    unreadTotal([
      { session_id: "s1", unread_count: 2 },
      { notice_id: "n1", unread_count: 1 },
      { action_id: "a1", unread_count: 4 },
      { invitation_id: "i1", unread_count: 1 },
      { session_id: "s2", unread_count: -3 },
      { session_id: "s3" },
    ]),
  ).toBe(3);
});
