import { expect, test } from "vitest";
import { byWeek, improvementType } from "./improvementWeeks";

test("groups entries by week, the latest week first, keeping their order within a week", () => {
  const entries = [
    { id: 1, week: "2026-W50" },
    { id: 2, week: "2026-W52" },
    { id: 3, week: "2026-W50" },
    { id: 4 },
  ];
  expect(byWeek(entries).map((group) => [group.week, group.entries.map((entry) => entry.id)])).toEqual([
    ["2026-W52", [2]],
    ["2026-W50", [1, 3]],
    ["", [4]],
  ]);
});

test.each([
  ["edit_skill", "edit"],
  ["new_skill", "create"],
  ["delete_skill", "delete"],
  ["write_file", "write file"],
  ["remove_file", "remove file"],
  ["rename_skill", "rename_skill"],
])("the type %s reads %s", (type, shown) => {
  expect(improvementType(type)).toBe(shown);
});
