import { expect, test } from "vitest";
import { FIRST_ITEM_INDEX, nextFirstItemIndex } from "./firstItemIndex";

test("older pages lower the first item index by the rows they add in front", () => {
  let memory = { firstKey: null as string | null, index: FIRST_ITEM_INDEX };
  memory = nextFirstItemIndex(memory, ["5", "6"]);
  expect(memory).toEqual({ firstKey: "5", index: FIRST_ITEM_INDEX });
  memory = nextFirstItemIndex(memory, ["5", "6", "7"]);
  expect(memory.index).toBe(FIRST_ITEM_INDEX);
  memory = nextFirstItemIndex(memory, ["2", "3", "4", "5", "6", "7"]);
  expect(memory).toEqual({ firstKey: "2", index: FIRST_ITEM_INDEX - 3 });
  memory = nextFirstItemIndex(memory, ["9"]);
  expect(memory).toEqual({ firstKey: "9", index: FIRST_ITEM_INDEX - 3 });
});
