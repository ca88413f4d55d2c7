import { act, renderHook } from "@testing-library/react";
import { beforeEach, expect, test, vi } from "vitest";
import type { ApiClient } from "../api/apiClient";
import { openingTab } from "../settings/settingsTabs";
import { useShellActions, type ShellActionsInput } from "../shell/useShellActions";
import { EMPTY_LISTS } from "../shell/useShellLists";
import { clearPendingSettingsTarget, peekPendingSettingsTarget, peekPendingSystem, setPendingSystem } from "./handOver";

// From an inbox notice to the settings tab it opens, and what that tab is handed.
const lost = (id: string, provider: string, toolkit: string, address: string) => ({ id, provider, toolkit, address, status: "needs_reconnect" });
const connections = [
  lost("c-gmail", "google", "gmail", "ana@example.org"),
  lost("c-gcal", "google", "googlecalendar", "ana@example.org"),
  lost("c-drive", "google", "googledrive", "bo@example.org"),
  lost("c-outlook", "microsoft", "outlook", "ana@contoso.example"),
  { ...lost("c-fine", "google", "gmail", "cy@example.org"), status: "active" },
];
const outlookMailbox = { accounts: [{ id: "m", provider: "outlook", address: "ANA@contoso.example" }] };

beforeEach(() => {
  clearPendingSettingsTarget();
  setPendingSystem(null);
});

test.each([
  ["connection_reconnect:google:Ana@Example.org", outlookMailbox, "email", "c-gmail"],
  ["connection_reconnect:c-gcal", outlookMailbox, "calendar", "c-gcal"],
  ["connection_reconnect:google:bo@example.org:ignored:parts", outlookMailbox, "connected", "c-drive"],
  ["connection_reconnect:microsoft:ana@contoso.example", outlookMailbox, "email", "c-outlook"],
  ["connection_reconnect:microsoft:ana@contoso.example", { accounts: [] }, "calendar", "c-outlook"],
  ["connection_reconnect:microsoft:ana@contoso.example", new Error("offline"), "calendar", "c-outlook"],
  ["mcp_auth:tracker", outlookMailbox, "connected", null],
  ["connection_reconnect:google:cy@example.org", outlookMailbox, null, null],
  ["connection_reconnect:google:nobody@example.org", outlookMailbox, null, null],
])("%s (mail accounts %o) opens %s handing over %s", async (key, mailAccounts, tab, connectionId) => {
  const openSettings = vi.fn();
  const api = {
    dismissNotice: vi.fn(async () => ({})),
    listConnections: vi.fn(async () => ({ connections })),
    listMailAccounts: vi.fn(async () => {
      if (mailAccounts instanceof Error) throw mailAccounts;
      return mailAccounts;
    }),
  };
  const input = {
    api: api as unknown as ApiClient,
    host: undefined,
    lists: { ...EMPTY_LISTS, loaded: true, unified: false },
    target: null,
    reload: async () => undefined,
    reloadThreads: async () => undefined,
    openTarget: vi.fn(),
    back: () => undefined,
    openSettings,
    answerInvitation: () => undefined,
    t: (text: string) => text,
  } satisfies ShellActionsInput;
  const { result } = renderHook(() => useShellActions(input));
  await act(() => result.current.openInboxRow({ notice_id: "n1", notice_key: key }));

  if (tab === null) {
    expect(openSettings).not.toHaveBeenCalled();
    expect(api.dismissNotice).toHaveBeenCalledWith("n1");
    return;
  }
  const audience = { hostTabIds: ["computer"], isAdmin: false, whatsappEnabled: false, usageEnabled: false };
  const opened = openingTab({ targetTab: peekPendingSettingsTarget()?.tab, pendingSystem: peekPendingSystem(), remembered: "models" }, audience);
  expect(opened).toBe(tab);
  expect(openSettings.mock.calls.map(([request]) => openingTab({ ...request, remembered: "models" }, audience))).toEqual([tab]);
  expect(peekPendingSettingsTarget()?.connectionId ?? null).toBe(connectionId);
});
