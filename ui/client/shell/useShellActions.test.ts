import { act, renderHook } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import type { ApiClient } from "../api/apiClient";
import { useShellActions, type ShellActionsInput } from "./useShellActions";
import { EMPTY_LISTS, type InboxRow, type ShellLists } from "./useShellLists";

const lists: ShellLists = { ...EMPTY_LISTS, loaded: true, unified: false };

function setUp(api: Partial<Record<keyof ApiClient, unknown>>) {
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
