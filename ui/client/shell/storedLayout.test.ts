import { beforeEach, describe, expect, test } from "vitest";
import {
  clampTerminalHeight,
  contextWidthFrom,
  dragContextWidth,
  layoutKey,
  readCollapsed,
  readContextWidth,
  terminalHeightFrom,
} from "./storedLayout";

describe("the stored panel width", () => {
  test.each([
    ["abc", 340],
    ["200", 340],
    ["279", 340],
    ["280", 280],
    ["512", 512],
    ["", 340],
    [null, 340],
    ["Infinity", 340],
  ])("%j reads as %d", (stored, width) => {
    expect(contextWidthFrom(stored)).toBe(width);
  });

  beforeEach(() => localStorage.clear());

  test("is clamped when the shell reads it, not only while dragging", () => {
    localStorage.setItem(layoutKey.contextWidth, "200");
    expect(readContextWidth()).toBe(340);
  });

  test("collapsed panes are only those stored as 1", () => {
    localStorage.setItem(layoutKey.railCollapsed, "1");
    localStorage.setItem(layoutKey.listCollapsed, "true");
    expect([readCollapsed("rail"), readCollapsed("list")]).toEqual([true, false]);
  });
});

test.each([
  // start width, start x, pointer x, shared width, window width → width
  [340, 1000, 900, 1200, 1400, 440],
  [340, 1000, 1200, 1200, 1400, 280],
  [340, 1000, 0, 1200, 1400, 1152],
  [340, 1000, -200, null, 1400, 1352],
  [340, 1000, 899.6, 1200, 1400, 440],
])("dragging from %d at x %d to %d (shared %s, window %d) gives %d", (startWidth, startX, x, sharedWidth, windowWidth, width) => {
  expect(dragContextWidth({ startWidth, startX, x, sharedWidth, windowWidth })).toBe(width);
});

describe("the terminal drawer's height", () => {
  test.each([
    ["120", 280],
    ["140", 280],
    ["141", 141],
    ["400", 400],
    ["tall", 280],
    [null, 280],
  ])("stored %j opens at %d", (stored, height) => {
    expect(terminalHeightFrom(stored)).toBe(height);
  });

  test.each([
    [100, 900, 140],
    [2000, 900, 740],
    [500, 900, 500],
    [2000, 250, 160],
  ])("dragged to %d in a window %d high stays at %d", (height, windowHeight, clamped) => {
    expect(clampTerminalHeight(height, windowHeight)).toBe(clamped);
  });
});
