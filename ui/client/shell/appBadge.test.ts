import { act, renderHook } from "@testing-library/react";
import { beforeEach, expect, test, vi } from "vitest";
import { DEFAULT_NOTIFICATION_PREFS, PREFS_CHANGED_EVENT, type NotificationPrefs } from "../services/notificationPrefs";
import { useAppBadge, type BadgingNavigator } from "./appBadge";

let prefs: NotificationPrefs = DEFAULT_NOTIFICATION_PREFS;
vi.mock("../services/notificationPrefs", async (original) => ({
  ...(await original<typeof import("../services/notificationPrefs")>()),
  loadNotificationPrefs: async () => prefs,
}));

beforeEach(() => {
  prefs = DEFAULT_NOTIFICATION_PREFS;
});

function badge() {
  const shown: (number | "cleared")[] = [];
  const navigatorLike = {
    setAppBadge: async (count: number) => void shown.push(count),
    clearAppBadge: async () => void shown.push("cleared"),
  } as unknown as BadgingNavigator;
  return { shown, navigatorLike };
}

test("the badge follows the unread total, and the person's setting as it changes", async () => {
  const { shown, navigatorLike } = badge();
  const { rerender } = renderHook(({ total }) => useAppBadge(total, navigatorLike), { initialProps: { total: 3 } });
  await act(async () => undefined);
  rerender({ total: 0 });
  await act(async () => undefined);
  rerender({ total: 4 });
  await act(async () => undefined);
  expect(shown).toEqual([3, "cleared", 4]);

  prefs = { ...DEFAULT_NOTIFICATION_PREFS, badgeEnabled: false };
  await act(async () => void window.dispatchEvent(new Event(PREFS_CHANGED_EVENT)));
  expect(shown.at(-1)).toBe("cleared");
  prefs = DEFAULT_NOTIFICATION_PREFS;
  await act(async () => void window.dispatchEvent(new Event(PREFS_CHANGED_EVENT)));
  expect(shown.at(-1)).toBe(4);
});
