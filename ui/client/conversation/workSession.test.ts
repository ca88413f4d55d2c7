import { describe, expect, test } from "vitest";
import { AllowanceRefusedError, ApiError } from "../api/errors";
import type { Message } from "./types";
import { planSteer, steerFailure, workRowAuthor, workSessionSubtitle } from "./workSession";

const t = (key: string, values?: Record<string, string>) => `${key.replace("conversation.ws.", "")}${values ? `:${values.name}` : ""}`;

test.each([
  [{ sessionFailed: true, historyFailed: true, historyEmpty: true, agentName: "Ada" }, "loadFailed"],
  [{ sessionFailed: false, historyFailed: true, historyEmpty: true, agentName: "Ada" }, "transcriptFailed"],
  [{ sessionFailed: false, historyFailed: true, historyEmpty: false, agentName: "Ada" }, "subtitle:Ada"],
  [{ sessionFailed: false, historyFailed: false, historyEmpty: true, agentName: null }, "title"],
])("subtitle %o", (read, shown) => {
  expect(workSessionSubtitle(read, t)).toBe(shown);
});

describe("transcript rows", () => {
  const session = { agentId: "a1", delegatedBy: "Boss" };
  const user = (metadata?: Record<string, unknown>): Message => ({ role: "user", content: "", created_at: "", ...(metadata ? { metadata } : {}) });
  test.each<[string, Message, boolean, boolean, unknown]>([
    ["a reply", { role: "assistant", content: "", created_at: "" }, false, false, { kind: "agent", agentId: "a1" }],
    ["a reply by another author", { role: "assistant", content: "", created_at: "", author_agent_id: "a2" }, false, false, { kind: "agent", agentId: "a2" }],
    ["the person's steer", user({ source: "steer" }), false, false, { kind: "you" }],
    ["an agent's steer", user({ source: "steer", from_agent: "a3" }), true, false, { kind: "steeringAgent", agentId: "a3" }],
    ["the first row with nothing older", user(), true, false, { kind: "assignment", from: "Boss" }],
    ["the first row of a later page", user(), true, true, { kind: "system" }],
    ["another user row", user(), false, false, { kind: "system" }],
  ])("%s", (_, row, first, hasOlder, author) => {
    expect(workRowAuthor(row, first, hasOlder, session)).toEqual(author);
  });
});

test("steering waits for the turn, and a stored refusal counts as sent", () => {
  expect(planSteer("  ", false, t)).toEqual({ kind: "ignore" });
  expect(planSteer("go", true, t)).toEqual({ kind: "busy", note: "steerBusy" });
  expect(planSteer("go", false, t)).toEqual({ kind: "send", text: "go" });
  expect(steerFailure(new AllowanceRefusedError("Out of allowance", true), t)).toEqual({ sent: true });
  expect(steerFailure(new AllowanceRefusedError("Out of allowance", false), t)).toEqual({ sent: false, message: "Out of allowance" });
  expect(steerFailure(new ApiError("409", 409), t)).toEqual({ sent: false, message: "steerFailed" });
});
