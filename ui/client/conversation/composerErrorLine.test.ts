import { expect, test } from "vitest";
import { composerErrorLine } from "./composerErrorLine";

test.each([
  [[{ text: null, changedAt: 5 }, { text: "queue full", changedAt: 2 }], "queue full"],
  [[{ text: "too large", changedAt: 3 }, { text: "queue full", changedAt: 2 }], "too large"],
  [[{ text: "too large", changedAt: 2 }, { text: "queue full", changedAt: 3 }], "queue full"],
  [[{ text: "too large", changedAt: 3 }, { text: "queue full", changedAt: 3 }], "too large"],
  [[{ text: "", changedAt: 9 }], null],
])("%o shows %s", (entries, shown) => {
  expect(composerErrorLine(entries)).toBe(shown);
});
