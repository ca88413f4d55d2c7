import { expect, test } from "vitest";
import { workElapsed, workItemLine } from "./workItemLine";

const t = (key: string, values?: Record<string, string | number>) =>
  `<${key.replace("conversation.work.", "")}${values ? ` ${Object.values(values).join(",")}` : ""}>`;

test.each([
  [0, "0s"],
  [59, "59s"],
  [60, "1m 0s"],
  [187, "3m 7s"],
])("%i seconds read %s", (seconds, shown) => {
  expect(workElapsed(seconds)).toBe(shown);
});

test.each([
  [{ state: "reporting", tool: "search", turn: 3 }, "<writingUp>"],
  [{ tool: "search", turn: 3 }, "search"],
  [{ turn: 2 }, "<turn 2>"],
  [{ turn: 1 }, "<working>"],
  [{}, "<working>"],
])("what an item is doing: %o", (fields, what) => {
  expect(workItemLine({ ...fields, receivedAt: 0 }, 0, t).what).toBe(what);
});

test("counts on from the item's own time and offers its recent steps", () => {
  const item = { assignee_name: "Ada", task: "Taxes", elapsed_s: 50, tool_count: 2, tools: ["read", "write"], receivedAt: 1000 };
  expect(workItemLine(item, 1000 + 12_500, t)).toEqual({
    who: "Ada",
    task: "Taxes",
    what: "<working>",
    elapsed: "1m 2s",
    steps: { label: "<steps 2>", tools: "read · write" },
  });
});
