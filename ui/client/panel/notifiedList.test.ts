import { describe, expect, test } from "vitest";
import { canRestoreDefault, notifiedFrom, toggledNotified, type ThreadNotified } from "./notifiedList";

const members = ["ovra", "scout", "forge"];

describe("toggling who takes turns", () => {
  test.each<[string, string[] | null, string, string[]]>([
    ["muting one while everyone takes turns keeps all the others", null, "scout", ["ovra", "forge"]],
    ["muting one of a list", ["ovra", "scout"], "ovra", ["scout"]],
    ["turning one back on", ["ovra"], "forge", ["ovra", "forge"]],
  ])("%s", (_name, notified, agent, next) => {
    expect(toggledNotified({ notified, members }, agent)).toEqual(next);
  });
});

describe("whether the default can be restored", () => {
  test.each<[string, ThreadNotified, boolean]>([
    ["everyone already", { notified: null, members }, false],
    ["every member on, though listed", { notified: ["forge", "scout", "ovra"], members }, false],
    ["one member off", { notified: ["ovra"], members }, true],
  ])("%s", (_name, state, restorable) => {
    expect(canRestoreDefault(state)).toBe(restorable);
  });
});

test("a reply of the wrong shape counts as everyone and no members", () => {
  expect(notifiedFrom({ notified: "all", members: [1, "ovra"] })).toEqual({ notified: null, members: ["ovra"] });
  expect(notifiedFrom(null)).toEqual({ notified: null, members: [] });
});
