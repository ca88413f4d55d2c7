import { expect, test } from "vitest";
import { forwardedNoteText, noteForwarded } from "./forwardedNotes";

const replies = new Map([["r1", 41]]);
const forwarded = (title: string, requestId = "r1") => ({ requestId, waitingSessionId: "w1", waitingSessionTitle: title, seq: 1 });

test("a forwarded reply gets one note, whose title a second forwarding updates", () => {
  let notes = noteForwarded([], forwarded(""), replies);
  expect(notes).toEqual([{ key: "r1", messageId: 41, title: "" }]);
  notes = noteForwarded(notes, forwarded("Taxes"), replies);
  expect(notes).toEqual([{ key: "r1", messageId: 41, title: "Taxes" }]);
  expect(noteForwarded(notes, forwarded("x", "not-a-reply"), replies)).toBe(notes);
});

test("the note names the work when it can", () => {
  const t = (key: string, values?: Record<string, string>) => `${key}${values ? ` ${values.title}` : ""}`;
  expect(forwardedNoteText({ key: "r1", messageId: 1, title: "Taxes" }, t)).toBe("conversation.boundary.passedTo Taxes");
  expect(forwardedNoteText({ key: "r1", messageId: 1, title: "" }, t)).toBe("conversation.boundary.passedToAsker");
});
