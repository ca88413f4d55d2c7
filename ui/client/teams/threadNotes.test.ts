import { describe, expect, test } from "vitest";
import { translate } from "../i18n/translate";
import { answeredSince, postNotes, readPostResult } from "./threadNotes";

const NAMES: Record<string, string> = { scout: "Scout", forge: "Forge", ovra: "Ovra" };
const text = (language: "en" | "es" = "en") => ({ t: (key: string, values?: Record<string, string | number>) => translate(language, key, values), language, nameOf: (id: string) => NAMES[id] ?? null });
const notes = (result: unknown, language: "en" | "es" = "en") => postNotes(readPostResult(result), text(language), 0);

describe("the notes after a post", () => {
  test.each([
    ["nobody woken or missed", {}, null, null, [], null],
    ["one woken", { woke: ["scout"] }, "Asked Scout — they'll answer here shortly.", null, [], null],
    ["two woken, one unknown", { woke: ["scout", "ghost"] }, "Asked Scout and the agent — they'll answer here shortly.", null, [], null],
    [
      "one not a member",
      { not_members: ["forge"] },
      null,
      "Forge isn't in this channel, so your message didn't reach Forge.",
      [],
      "Add Forge",
    ],
    [
      "several not members",
      { not_members: ["forge", "ovra", "forge"] },
      null,
      "Forge and Ovra aren't in this channel, so your message didn't reach them.",
      [],
      "Add them",
    ],
    [
      "one without a manager and two busy",
      { unwoken: [{ id: "scout", reason: "no_manager" }, { id: "forge", reason: "rate" }, { id: "ovra", reason: "" }] },
      null,
      null,
      [
        "Scout can't work right now: Scout has no manager on the team. Ask whoever manages the team's agents to set one.",
        "Forge and Ovra couldn't be asked just now. Try mentioning them again in a minute.",
      ],
      null,
    ],
    [
      "one busy",
      { unwoken: [{ id: "forge", reason: "busy" }] },
      null,
      null,
      ["Forge couldn't be asked just now. Try mentioning Forge again in a minute."],
      null,
    ],
    [
      "a missed agent that is also unwoken is told once, and a woken one never as missed",
      { woke: ["scout"], not_members: ["forge", "scout"], unwoken: [{ id: "forge", reason: "no_manager" }] },
      "Asked Scout — they'll answer here shortly.",
      "Forge isn't in this channel, so your message didn't reach Forge.",
      [],
      "Add Forge",
    ],
  ])("%s", (_name, result, woke, missed, others, add) => {
    const { woke: wokeNote, missed: missedNote } = notes(result);
    expect(wokeNote?.text ?? null).toBe(woke);
    expect(missedNote?.missedLine ?? null).toBe(missed);
    expect(missedNote?.otherLines ?? []).toEqual(others);
    expect(missedNote?.addLabel ?? null).toBe(add);
  });

  test("notes last three minutes and the Add button names only the agents outside the channel", () => {
    const { woke, missed } = postNotes(readPostResult({ message_id: 10, woke: ["scout"], not_members: ["forge"], unwoken: [{ id: "ovra", reason: "x" }] }), text(), 1000);
    expect([woke!.until, missed!.until]).toEqual([181_000, 181_000]);
    expect(missed!.addIds).toEqual(["forge"]);
  });

  test("Spanish joins the names with its own word", () => {
    expect(notes({ not_members: ["forge", "ovra"] }, "es").missed!.missedLine).toBe("Forge y Ovra no están en este canal, así que tu mensaje no les llegó.");
  });
});

describe("whether an agent answered since the post", () => {
  const agent = (id: number | string) => ({ id, role: "assistant" });
  const person = (id: number | string) => ({ id, role: "user" });
  test.each([
    ["an agent wrote after it", [person(9), agent(10)], 9, true],
    ["only people wrote after it", [agent(8), person(9), person(10)], 9, false],
    ["an agent wrote before it", [agent(8), person(9)], 9, false],
    // As text "10" sorts before "9": the history's order decides instead.
    ["ids that compare wrongly as text", [person("9"), agent("10")], "9", true],
    ["ids that are not numbers, in history order", [person("m-b"), agent("m-a")], "m-b", true],
    ["the post not loaded yet, a later numeric answer", [agent(12)], "10", true],
    ["the post not loaded yet, an earlier answer", [agent(9)], 10, false],
    ["no message id", [agent(12)], null, false],
  ])("%s", (_name, history, messageId, answered) => {
    expect(answeredSince(history, messageId as string | number | null)).toBe(answered);
  });
});
