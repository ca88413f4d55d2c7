import { expect, test } from "vitest";
import { SPEED_MIN, speedText, storedSpeed } from "./voiceSpeed";

test.each([
  ["1.25", "1.25"],
  [0.6, "0.60"],
  ["fast", "1.00"],
  [undefined, "1.00"],
  ["", "1.00"],
  ["9", "1.40"],
])("a stored speed of %j shows as %s", (stored, shown) => {
  expect(speedText(storedSpeed(stored))).toBe(shown);
});

test("the slider's lowest position saves two decimals", () => {
  expect(speedText(SPEED_MIN)).toBe("0.60");
});
