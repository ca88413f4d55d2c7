import { expect, test, vi } from "vitest";
import { MAX_ATTACHMENT_BYTES } from "../kit/checkAttachments";
import { submitMessage } from "./submitMessage";
import type { SubmitContext } from "./submitPlan";

const idle: SubmitContext = { streaming: false, phase: null, checkFiles: true };
const t = (key: string, values?: Record<string, string | number>) => `${key}${values ? JSON.stringify(values) : ""}`;

function big(name: string): File {
  const file = new File([], name);
  Object.defineProperty(file, "size", { value: MAX_ATTACHMENT_BYTES + 1 });
  return file;
}

test("sends the files that fit and reports those left out", async () => {
  const send = vi.fn(async () => true);
  const small = new File(["x"], "a.txt");
  const outcome = await submitMessage("hi", [small, big("b.mp4")], null, idle, { send, queue: vi.fn() }, t);
  expect(send).toHaveBeenCalledWith("hi", { attachments: [small], replyTo: null });
  expect(outcome).toEqual({
    result: "sent",
    notice: 'conversation.attachments.notAttached{"files":"b.mp4 (conversation.attachments.tooBig)"}',
  });
});

test("a send the engine could not make is reported as failed", async () => {
  const outcome = await submitMessage("hi", [], null, idle, { send: async () => false, queue: vi.fn() }, t);
  expect(outcome.result).toBe("failed");
});

test("a reply while the agent is busy is queued after the turn; eleven files are refused with the notice", async () => {
  const queue = vi.fn();
  const busy = { ...idle, phase: { stage: "thinking", detail: "", startedAt: 0 } };
  const reply = { messageId: 4, awaited: false, excerpt: "that" };
  expect(await submitMessage("later", [], reply, busy, { send: vi.fn(), queue }, t)).toEqual({ result: "queued" });
  expect(queue).toHaveBeenCalledWith("later", "on_complete", { messageId: 4, excerpt: "that", preview: undefined });
  const files = Array.from({ length: 11 }, (_, index) => new File([], `f${index}`));
  expect(await submitMessage("hi", files, null, idle, { send: vi.fn(), queue }, t)).toEqual({
    result: "refused",
    notice: 'conversation.attachments.tooMany{"max":10}',
  });
});
