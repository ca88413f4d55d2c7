import { describe, expect, test } from "vitest";
import type { Agent, Session } from "../api/types";
import { agentSummary, clip, defaultFirst, directEntries, initials, inboxRowKind, memoryMark, orderInbox } from "./shellRows";

describe("an agent row's line", () => {
  const long = "x".repeat(130);
  test.each([
    ["the description wins", { description: "Plans trips.", purpose: "Helps. A lot." }, "Plans trips."],
    ["else the purpose's first sentence", { description: " ", purpose: "Keeps the books. Also files taxes." }, "Keeps the books."],
    ["a purpose without a full stop stays whole", { purpose: "Watches the build" }, "Watches the build"],
    ["a dot inside a word does not end the sentence", { purpose: "Reads v1.2 notes. Then more." }, "Reads v1.2 notes."],
    ["at most 120 characters, with an ellipsis", { description: long }, "x".repeat(119) + "…"],
    ["nothing at all", {}, ""],
  ])("%s", (_name, agent, expected) => {
    expect(agentSummary(agent)).toBe(expected);
  });

  test("clipping counts code points, so an emoji is never split in half", () => {
    const text = "😀".repeat(121);
    expect(clip(text)).toBe("😀".repeat(119) + "…");
  });
});

test.each([
  [["Marta Gil"], "MG"],
  [["  ana maría de la luz "], "AL"],
  [["Solo"], "S"],
  [["", "North Studio"], "NS"],
  [[null, "  "], "?"],
  [["émile zola"], "ÉZ"],
])("initials of %j are %s", (names, expected) => {
  expect(initials(...names)).toBe(expected);
});

test.each([
  [{ memory_policy: "normal" }, null],
  [{ memory_policy: "fresh" }, "fresh"],
  [{ memory_policy: "off_record" }, "off_record"],
  [{ memory_policy: "normal", off_record: true }, "off_record"],
  [{ metadata: { memory_policy: "fresh" } }, "fresh"],
  [{ metadata: { off_record: true } }, "off_record"],
  [{}, null],
])("the memory mark of %j is %s", (session, expected) => {
  expect(memoryMark(session)).toBe(expected);
});

test("inbox rows read approvals first, then invitations, notices and conversations, each in its own order", () => {
  const rows = [
    { session_id: "s1" },
    { notice_id: "n1" },
    { action_id: "a1" },
    { invitation_id: "i1" },
    { session_id: "s2" },
    { action_id: "a2" },
  ];
  expect(orderInbox(rows).map((row) => Object.values(row)[0])).toEqual(["a1", "a2", "i1", "n1", "s1", "s2"]);
  expect(inboxRowKind({ notice_key: "x", session_id: "s" })).toBe("notice");
});

describe("the direct section", () => {
  const agents = [
    { id: "a-ovra", name: "Ovra" },
    { id: "a-forge", name: "Forge" },
    { id: "a-quiet", name: "Quiet" },
  ] as Agent[];
  const sessions = [
    { id: "s-old", agent_id: "a-ovra", memory_policy: "normal", last_active: "2026-01-01" },
    { id: "s-new", agent_id: "a-forge", memory_policy: "normal", last_active: "2026-01-03" },
    { id: "s-fresh", agent_id: "a-ovra", memory_policy: "fresh", last_active: "2026-01-05" },
    { id: "s-ovra-late", agent_id: "a-ovra", memory_policy: "normal", last_active: "2026-01-04" },
  ] as Session[];
  const ids = (entries: ReturnType<typeof directEntries>) => entries.map((entry) => (entry.kind === "unified" ? `unified:${entry.agent.id}` : entry.session.id));

  test("with unified conversations: one row per agent, newest first, idle agents last, then the sessions kept apart", () => {
    expect(ids(directEntries(agents, sessions, true))).toEqual(["unified:a-ovra", "unified:a-forge", "unified:a-quiet", "s-fresh"]);
  });

  test("a conversation started on its own with + keeps its own row, and no longer stands for its agent's", () => {
    expect(ids(directEntries(agents, sessions, true, new Set(["s-ovra-late"])))).toEqual([
      "unified:a-forge",
      "unified:a-ovra",
      "unified:a-quiet",
      "s-fresh",
      "s-ovra-late",
    ]);
  });

  test("without them: every session, newest first", () => {
    expect(ids(directEntries(agents, sessions, false))).toEqual(["s-fresh", "s-ovra-late", "s-new", "s-old"]);
  });
});

test("the default agent comes first and the others keep their order", () => {
  const agents = [{ id: "b" }, { id: "c" }, { id: "d", is_default: true }, { id: "e" }];
  expect(defaultFirst(agents).map((agent) => agent.id)).toEqual(["d", "b", "c", "e"]);
});
