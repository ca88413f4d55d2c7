import { describe, expect, test } from "vitest";
import { draftReducer, newDraft, stepVariables, workflowBody, type DraftAction, type WorkflowDraft } from "./workflowDraft";

const run = (actions: DraftAction[], from: WorkflowDraft = newDraft()) => actions.reduce(draftReducer, from);

describe("the step list", () => {
  test("the only step stays; the first never moves up nor the last down", () => {
    const one = newDraft();
    expect(run([{ type: "remove", index: 0 }], one)).toBe(one);
    const two = run([{ type: "add" }, { type: "step", index: 0, field: "name", value: "a" }]);
    expect(run([{ type: "move", index: 0, by: -1 }], two)).toBe(two);
    expect(run([{ type: "move", index: 1, by: 1 }], two)).toBe(two);
  });

  test("the open card follows its step when moved, and a removed open card closes", () => {
    const three = run([{ type: "add" }, { type: "add" }]);
    expect(three.open).toBe(2);
    const moved = run([{ type: "move", index: 2, by: -1 }], three);
    expect(moved.open).toBe(1);
    expect(run([{ type: "remove", index: 0 }], moved).open).toBe(0);
    expect(run([{ type: "remove", index: 1 }], moved).open).toBeNull();
  });

  test("choosing another provider empties the model", () => {
    const draft = run([
      { type: "provider", index: 0, provider: "p1" },
      { type: "step", index: 0, field: "model", value: "m1" },
      { type: "provider", index: 0, provider: "p2" },
    ]);
    expect(draft.steps[0]).toMatchObject({ provider_id: "p2", model: "" });
  });

  test("leaving cron sends an empty trigger config", () => {
    const draft = run([{ type: "trigger", trigger: "cron" }, { type: "cron", field: "schedule", value: "0 8 * * *" }, { type: "trigger", trigger: "webhook" }]);
    expect(workflowBody(draft).trigger_config).toEqual({});
    const cron = run([{ type: "trigger", trigger: "cron" }, { type: "cron", field: "schedule", value: "0 8 * * *" }]);
    expect(workflowBody(cron).trigger_config).toEqual({ schedule: "0 8 * * *" });
  });
});

test.each([
  [0, ["{{trigger}}"]],
  [1, ["{{trigger}}", "{{step1}}", "{{step1_message}}"]],
  [2, ["{{trigger}}", "{{step1}}", "{{step1_message}}", "{{step2}}", "{{step2_message}}"]],
])("step %i may use %j", (index, names) => {
  expect(stepVariables(index)).toEqual(names);
});
