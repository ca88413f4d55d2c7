import { expect, test } from "vitest";
import table from "./addressCases.json";
import { serverOrigin } from "./serverOrigin";

test.each(table.cases)("$typed reviews to $origin", ({ typed, origin }) => {
  expect(serverOrigin(typed)).toBe(origin);
});
