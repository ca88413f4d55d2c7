// @vitest-environment node
// Node's own URL parser, not jsdom's, so that the table meets the engine the tools run on.
import { expect, test } from "vitest";
import { caseCount, disagreements } from "./sameAnswers";

test("Node gives the address rules' tabled answers", () => {
  expect(caseCount()).toBeGreaterThan(0);
  expect(disagreements()).toEqual([]);
});
