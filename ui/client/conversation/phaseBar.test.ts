import { expect, test } from "vitest";
import { phaseBar, phaseBarText } from "./phaseBar";

const t = (key: string) => `<${key.replace("conversation.phase.", "")}>`;

test.each([
  // stage, detail, milliseconds since the phase began, what the bar shows (null: hidden)
  ["preparing", "", 399, null],
  ["preparing", "", 400, "<preparing>"],
  ["send_failed", "", 0, "<sendFailed>"],
  ["send_failed", "", 120000, "<sendFailed>"],
  ["thinking", "", 2999, "<thinking>"],
  ["thinking", "", 3000, "<thinking> · 3s"],
  ["recall_slow", "", 45700, "<recallSlow> · 45s"],
  ["thinking", "", 90000, "<thinking> · 90s"],
  ["thinking", "", 90001, "<stalled> · 90s"],
  ["some_new_stage", "", 1000, "<working>"],
  ["some_new_stage", "", 100000, "<stalled> · 100s"],
  ["busy_elsewhere", "", 100000, "<busyElsewhere> · 100s"],
  ["routing", "Looking in Taxes", 500, "Looking in Taxes"],
  ["routing", "Looking in Taxes", 95000, "<stalled> · 95s"],
] as const)("%s (%s) after %i ms shows %s", (stage, detail, elapsed, shown) => {
  const bar = phaseBar({ stage, detail, startedAt: 10_000 }, 10_000 + elapsed);
  expect(bar === null ? null : phaseBarText(bar, t)).toBe(shown);
});
