import { expect, test } from "vitest";
import { readViewMode, viewModeStorageKey } from "./viewMode";

const storage = (entries: Record<string, string>) => ({ getItem: (key: string) => entries[key] ?? null });

test.each([
  [{}, true, "chat"],
  [{ "ovra_dm_view_mode:s1": "transcript" }, true, "transcript"],
  [{ "ovra_dm_view_mode:s1": "chat" }, true, "chat"],
  [{ "ovra_dm_view_mode:s1": "weird" }, true, "chat"],
  [{ "ovra_dm_view_mode:s2": "transcript" }, true, "chat"],
  [{ "ovra_dm_view_mode:s1": "chat" }, false, "transcript"],
] as const)("stored %j, chat view offered %s: %s", (entries, offered, mode) => {
  expect(readViewMode(storage(entries), "s1", offered)).toBe(mode);
});

test("refused storage reads as the default", () => {
  const refusing = { getItem: () => { throw new Error("SecurityError"); } };
  expect(readViewMode(refusing, "s1", true)).toBe("chat");
  expect(viewModeStorageKey("s1")).toBe("ovra_dm_view_mode:s1");
});
