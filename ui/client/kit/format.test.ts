import { describe, expect, test } from "vitest";
import type { TranslateValues } from "../i18n/types";
import { deliverableSize, exitCode, joinList, relativeTime, tokenCount, truncate } from "./format";

const t = (key: string, values?: TranslateValues) => (values ? `${key}:${values.count}` : key);

describe("relative times", () => {
  const now = Date.parse("2026-06-01T12:00:00Z");
  const ago = (ms: number) => new Date(now - ms).toISOString();
  const minute = 60_000;
  const day = 24 * 60 * minute;
  test.each([
    [0, "shell.time.now"],
    [59_999, "shell.time.now"],
    [-5 * minute, "shell.time.now"],
    [minute, "shell.time.minutes:1"],
    [59 * minute, "shell.time.minutes:59"],
    [60 * minute, "shell.time.hours:1"],
    [day - 1, "shell.time.hours:23"],
    [day, "shell.time.days:1"],
    [6 * day, "shell.time.days:6"],
    [7 * day, "shell.time.weeks:1"],
    [34 * day, "shell.time.weeks:4"],
    [35 * day, "shell.time.months:1"],
    [359 * day, "shell.time.months:11"],
    [360 * day, "shell.time.years:0"],
    [800 * day, "shell.time.years:2"],
  ])("%d ms ago reads %s", (elapsed, expected) => {
    expect(relativeTime(ago(elapsed), now, t)).toBe(expected);
  });

  test("an unreadable time reads as nothing", () => {
    expect(relativeTime("soon", now, t)).toBe("");
  });
});

test.each([
  [0, "0 B"],
  [1023, "1023 B"],
  [1024, "1 KB"],
  [1024 * 1024 - 1, "1024 KB"],
  [1024 * 1024, "1.0 MB"],
  [5.25 * 1024 * 1024, "5.3 MB"],
])("a deliverable of %d bytes reads %s", (bytes, expected) => {
  expect(deliverableSize(bytes)).toBe(expected);
});

test.each([
  [999, "999"],
  [1000, "1.0K"],
  [3686, "3.7K"],
])("a token total of %d reads %s", (count, expected) => {
  expect(tokenCount(count)).toBe(expected);
});

test("truncation counts characters, not code units, and marks the cut", () => {
  expect(truncate("abcdef", 6)).toBe("abcdef");
  expect(truncate("abcdefg", 6)).toBe("abcdef…");
  expect(truncate("😀😀😀", 2)).toBe("😀😀…");
});

describe("joining a list", () => {
  test.each([
    [[], "en", ""],
    [["a"], "en", "a"],
    [["a", "b"], "en", "a and b"],
    [["a", "b", "c"], "en", "a, b and c"],
    [["Luna", "Sol"], "es", "Luna y Sol"],
    [["Luna", "Inés"], "es", "Luna e Inés"],
    [["Luna", "Iris"], "es", "Luna e Iris"],
    [["Luna", "Hilda"], "es", "Luna e Hilda"],
    [["Luna", "Íñigo"], "es", "Luna e Íñigo"],
    [["Luna", "Hielo"], "es", "Luna y Hielo"],
    [["Luna", "Ian"], "es", "Luna y Ian"],
    [["a", "b", "Isa"], "es", "a, b e Isa"],
    [["Sol", "Inés"], "en", "Sol and Inés"],
  ] as const)("%j in %s reads %j", (items, language, expected) => {
    expect(joinList(items, language)).toBe(expected);
  });
});

test.each<[unknown, number | null]>([
  [0, 0],
  [137, 137],
  [-1, -1],
  ["2", 2],
  [" 0 ", 0],
  [1.5, null],
  ["", null],
  ["boom", null],
  [null, null],
  [undefined, null],
  [{ code: 1 }, null],
])("the exit code of %j is %j", (value, expected) => {
  expect(exitCode(value)).toBe(expected);
});
