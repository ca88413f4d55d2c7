import { expect, test } from "vitest";
import { caseCount, disagreements } from "./sameAnswers";

test("Node gives the address rules' tabled answers", () => {
  expect(caseCount()).toBeGreaterThan(0);
  expect(disagreements()).toEqual([]);
});
