import { describe, expect, test } from "vitest";
import { autoReadBaseline, nextAutoRead, sameReply } from "./autoReadAloud";
import type { FeedRow } from "./types";

describe("a streamed reply matches its stored message", () => {
  const long = "Lisbon in May is warm, bright and full of festivals in every quarter.";
  test.each([
    ["Hello there", "Hello  there\n", true],
    [long.slice(0, 45), long, true],
    [long.slice(0, 39), long, false],
    [long, "every quarter.", true],
    [long, "quarter.", false],
    ["", "", false],
    ["Something else", long, false],
  ])("%j against %j: %s", (streamed, stored, same) => {
    expect(sameReply(streamed, stored)).toBe(same);
  });
});

const row = (id: number | null, speakable: boolean, speakText = "text"): FeedRow => ({ id, speakable, speakText }) as FeedRow;

test("the baseline is the newest message, or the one before when the newest was still streaming", () => {
  const rows = [row(1, true), row(2, false), row(3, true, "The reply that was streaming")];
  expect(autoReadBaseline(rows, null)).toBe(3);
  expect(autoReadBaseline(rows, "The reply that was streaming")).toBe(2);
  expect(autoReadBaseline(rows, "Another turn")).toBe(3);
  expect(autoReadBaseline([], null)).toBe(0);
});

test("the newest speakable row above the baseline is read; nothing at or below it", () => {
  const rows = [row(1, true), row(2, true), row(3, false), row(3, true), row(4, false)];
  expect(nextAutoRead(rows, 2)?.id).toBe(3);
  expect(nextAutoRead(rows, 3)).toBeNull();
  expect(nextAutoRead(rows, 4)).toBeNull();
});
