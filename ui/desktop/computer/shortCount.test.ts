import { expect, test } from "vitest";
import { short } from "./shortCount";

test.each([
  [undefined, "0"],
  [0, "0"],
  [999, "999"],
  [1_000, "1.0k"],
  [1_500, "1.5k"],
  [9_949, "9.9k"],
  [9_999, "10k"],
  [12_345, "12k"],
  [999_499, "999k"],
  [999_999, "1.0M"],
  [2_345_678, "2.3M"],
  [999_999_999, "1G"],
])("%s tokens read %s", (count, text) => {
  expect(short(count)).toBe(text);
});
