import { expect, test } from "vitest";
import { applyTranscript, NO_BASE, type DictationBase } from "./dictationText";

/** Feeds transcripts (with the box's text as the person left it before each) and answers the texts written. */
function dictate(steps: [current: string | null, transcript: string, final: boolean][]): (string | null)[] {
  let state: DictationBase = NO_BASE;
  let box = "";
  return steps.map(([current, transcript, final]) => {
    if (current !== null) box = current;
    const result = applyTranscript(state, box, transcript, final);
    state = result.state;
    if (result.text !== null) box = result.text;
    return result.text;
  });
}

test("dictation writes after the text from before it, follows edits, and drops a final after the box was emptied", () => {
  expect(dictate([["", "hello", false], [null, "hello world", true]])).toEqual(["hello", "hello world"]);
  expect(dictate([["Note:", "buy", false], [null, "buy milk", true]])).toEqual(["Note: buy", "Note: buy milk"]);
  expect(dictate([["", "buy", false], ["Shopping", "buy milk", false]])).toEqual(["buy", "Shopping buy milk"]);
  expect(dictate([["", "buy", false], ["", "buy milk", true]])).toEqual(["buy", null]);
});
