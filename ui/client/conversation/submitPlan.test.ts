import { expect, test } from "vitest";
import { planSubmit, type SubmitContext, type SubmitReply } from "./submitPlan";

const idle: SubmitContext = { streaming: false, phase: null, checkFiles: true };
const streaming: SubmitContext = { ...idle, streaming: true, busySessionId: "s1" };
const thinking: SubmitContext = { ...idle, phase: { stage: "thinking", detail: "", startedAt: 0 } };
const failed: SubmitContext = { ...idle, phase: { stage: "send_failed", detail: "", startedAt: 0 } };
const awaited: SubmitReply = { messageId: 1, awaited: true, sessionId: "s1" };
const other: SubmitReply = { messageId: 2, awaited: false, sessionId: "s1" };
const otherElsewhere: SubmitReply = { messageId: 3, awaited: false, sessionId: "s2" };
const file = new File(["x"], "a.txt");
const many = Array.from({ length: 11 }, (_, index) => new File(["x"], `f${index}`));

test.each<[string, string, File[], SubmitReply | null, SubmitContext, string]>([
  ["blank text, no files", "  ", [], null, idle, "refuse:empty"],
  ["files alone", "", [file], null, idle, "send"],
  ["plain message while streaming", "hi", [], null, streaming, "refuse:busy"],
  ["answer to an awaited message while streaming", "yes", [], awaited, streaming, "send"],
  ["reply in another session while it streams (unified)", "yes", [], otherElsewhere, streaming, "send"],
  ["reply to another message while streaming", "yes", [], other, streaming, "refuse:busy"],
  ["reply while busy but not streaming", "later", [], other, thinking, "queue"],
  ["reply with files while busy", "later", [file], other, thinking, "refuse:filesWhileBusy"],
  ["awaited answer while busy", "yes", [], awaited, thinking, "send"],
  ["plain message while busy", "hi", [], null, thinking, "send"],
  ["reply after a failed send", "yes", [], other, failed, "send"],
  ["eleven files", "hi", many, null, idle, "refuse:tooManyFiles"],
  ["eleven files where files are not checked", "hi", many, null, { ...idle, checkFiles: false }, "send"],
])("%s", (_, text, files, replyTo, context, expected) => {
  const plan = planSubmit(text, files, replyTo, context);
  expect(plan.kind === "refuse" ? `refuse:${plan.reason}` : plan.kind).toBe(expected);
});
