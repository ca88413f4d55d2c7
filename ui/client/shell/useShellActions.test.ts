import { act, renderHook } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import type { ApiClient } from "../api/apiClient";
import { useShellActions, type ShellActionsInput } from "./useShellActions";
import { EMPTY_LISTS, type InboxRow, type ShellLists } from "./useShellLists";

const lists: ShellLists = { ...EMPTY_LISTS, loaded: true, unified: false };

function setUp(api: Partial<Record<keyof ApiClient, unknown>>, more: Partial<ShellActionsInput> = {}) {
  const openSettings = vi.fn();
  const openTarget = vi.fn();
  const dismissNotice = vi.fn(async (_id: string) => ({}));
  const input: ShellActionsInput = {
    api: { dismissNotice, markThreadRead: vi.fn(async () => undefined), ...api } as unknown as ApiClient,
    host: undefined,
    lists,
    target: null,
    reload: async () => undefined,
    reloadThreads: async () => undefined,
    openTarget,
    back: () => undefined,
    openSettings,
    answerInvitation: () => undefined,
    t: (key) => key,
    ...more,
  };
  const { result } = renderHook(() => useShellActions(input));
  return { result, openSettings, openTarget, dismissNotice };
}

const notice = (key: string): InboxRow => ({ notice_id: "n1", notice_key: key });
const gmail = { id: "c-mail", provider: "google", toolkit: "gmail", address: "ana@example.org", status: "needs_reconnect" };

describe("a reconnect notice", () => {
  test.each([
    ["opens the tab of the connection that needs it", async () => ({ connections: [gmail] }), { targetTab: "email" }, false],
    ["is dismissed when no connection needs it", async () => ({ connections: [{ ...gmail, status: "active" }] }), null, true],
    [
      "opens the settings when the look-up fails",
      async () => {
        throw new Error("offline");
      },
      {},
      false,
    ],
  ])("%s", async (_name, listConnections, settings, dismissed) => {
    const { result, openSettings, dismissNotice } = setUp({ listConnections: vi.fn(listConnections) });
    await act(() => result.current.openInboxRow(notice("connection_reconnect:google:ana@example.org")));
    await act(async () => undefined);
    expect(openSettings.mock.calls).toEqual(settings === null ? [] : [[settings]]);
    expect(dismissNotice.mock.calls.length).toBe(dismissed ? 1 : 0);
  });

  test("looks up one at a time: a second click while the first is on its way asks nothing", async () => {
    let answer: (value: unknown) => void = () => undefined;
    const listConnections = vi.fn(() => new Promise((resolve) => (answer = resolve)));
    const { result, openSettings } = setUp({ listConnections });
    act(() => result.current.openInboxRow(notice("connection_reconnect:c-mail")));
    act(() => result.current.openInboxRow(notice("connection_reconnect:c-mail")));
    await act(async () => answer({ connections: [gmail] }));
    expect(listConnections).toHaveBeenCalledTimes(1);
    expect(openSettings.mock.calls).toEqual([[{ targetTab: "email" }]]);
  });
});

test("a tool server notice is dismissed and opens the settings on that server", async () => {
  const { result, openSettings, dismissNotice } = setUp({});
  await act(async () => result.current.openInboxRow(notice("mcp_auth:files-server")));
  expect(dismissNotice.mock.calls).toEqual([["n1"]]);
  expect(openSettings.mock.calls).toEqual([[{ pendingSystem: "files-server" }]]);
});

describe("an answer that would open something", () => {
  function navigating(api: Partial<Record<keyof ApiClient, unknown>>) {
    const openTarget = vi.fn();
    const base: ShellActionsInput = {
      api: { markThreadRead: vi.fn(async () => undefined), ...api } as unknown as ApiClient,
      host: undefined,
      lists,
      target: null,
      reload: async () => undefined,
      reloadThreads: async () => undefined,
      openTarget,
      back: () => undefined,
      openSettings: vi.fn(),
      answerInvitation: () => undefined,
      t: (key) => key,
    };
    const hook = renderHook((target: ShellActionsInput["target"]) => useShellActions({ ...base, target }), {
      initialProps: null as ShellActionsInput["target"],
    });
    return { hook, openTarget };
  }
  const later = () => {
    let answer!: (value: unknown) => void;
    const promise = new Promise((resolve) => (answer = resolve));
    return { promise, answer: (value: unknown) => answer(value) };
  };
  const elsewhere = { kind: "unified", agentId: "a-2", title: "Other" } as ShellActionsInput["target"];

  test.each([
    ["a looked-up session", "getSession", (actions: ReturnType<typeof useShellActions>) => actions.openSessionById("s-unknown")],
    ["a new conversation", "createSession", (actions: ReturnType<typeof useShellActions>) => actions.newConversation({ kind: "normal", agentId: "a-1" })],
  ] as const)("is dropped when the person opened something else meanwhile: %s", async (_name, operation, start) => {
    const reply = later();
    const { hook, openTarget } = navigating({ [operation]: vi.fn(() => reply.promise) });
    act(() => void start(hook.result.current));
    hook.rerender(elsewhere);
    await act(async () => reply.answer({ id: "s-new", agent_id: "a-1", kind: "dm" }));
    expect(openTarget).not.toHaveBeenCalled();
  });

  test("of an older look-up is dropped when a newer one answers first; the newer one opens", async () => {
    const first = later();
    const second = later();
    const getSession = vi.fn().mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const { hook, openTarget } = navigating({ getSession });
    act(() => void hook.result.current.openSessionById("s-1"));
    act(() => void hook.result.current.openSessionById("s-2"));
    await act(async () => second.answer({ id: "s-2", agent_id: "a-1", kind: "dm" }));
    await act(async () => first.answer({ id: "s-1", agent_id: "a-1", kind: "dm" }));
    expect(openTarget.mock.calls.map(([target]) => target.sessionId)).toEqual(["s-2"]);
  });
});

test("a plain conversation started with + is kept apart; one with a memory mark needs no keeping", async () => {
  const keepApart = vi.fn();
  const created: Record<string, unknown>[] = [];
  const createSession = vi.fn(async (body: Record<string, unknown>) => {
    created.push(body);
    return { id: `s-${created.length}`, agent_id: "a-1", ...body };
  });
  const openTarget = vi.fn();
  const input: ShellActionsInput = {
    api: { createSession, markThreadRead: vi.fn(async () => undefined) } as unknown as ApiClient,
    host: undefined,
    lists: { ...lists, unified: true },
    target: null,
    reload: async () => undefined,
    reloadThreads: async () => undefined,
    openTarget,
    back: () => undefined,
    openSettings: vi.fn(),
    answerInvitation: () => undefined,
    keepApart,
    t: (key) => key,
  };
  const { result } = renderHook(() => useShellActions(input));
  await act(() => result.current.newConversation({ kind: "normal", agentId: "a-1" }));
  await act(() => result.current.newConversation({ kind: "fresh", agentId: "a-1" }));
  expect(keepApart.mock.calls).toEqual([["s-1"]]);
  expect(openTarget.mock.calls.map(([target]) => [target.kind, target.sessionId])).toEqual([
    ["dm", "s-1"],
    ["dm", "s-2"],
  ]);
});

test.each([
  ["team_calendar:t1:a1:x:needs_reconnect", [["t1", "a1", "calendar"]], [], false],
  ["team_calendar_signer:t1:a1:x:expired", [], [[{ targetTab: "calendar" }]], true],
])("a team calendar notice (%s) opens the manager's side in the team agent's settings, the signer's in their own", async (key, teamAgent, settings, dismissed) => {
  const openTeamAgent = vi.fn();
  const { result, openSettings, dismissNotice } = setUp({}, { openTeamAgent });
  await act(() => result.current.openInboxRow({ notice_id: key, notice_key: key }));
  await act(async () => undefined);
  expect([openTeamAgent.mock.calls, openSettings.mock.calls]).toEqual([teamAgent, settings]);
  expect(dismissNotice.mock.calls.length).toBe(dismissed ? 1 : 0);
});
