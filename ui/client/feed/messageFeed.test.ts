import { describe, expect, test } from "vitest";
import type { Message } from "../conversation/types";
import type { TranslateValues } from "../i18n/types";
import { messageFeed, tokenTotal, unifiedFeed, visibleRows, type FeedInput } from "./messageFeed";

const t = (key: string, values?: TranslateValues) => (values ? `${key} ${JSON.stringify(values)}` : key);
const NOW = Date.parse("2026-06-01T12:00:00Z");
const at = (minutesAgo: number) => new Date(NOW - minutesAgo * 60_000).toISOString();

let nextId = 1;
function message(extra: Partial<Message>): Message {
  return { id: nextId++, role: "assistant", content: "", created_at: at(1), metadata: {}, ...extra };
}

function feed(messages: Message[], extra: Partial<FeedInput> = {}) {
  return messageFeed({
    messages,
    agent: { id: "agent-ovra", name: "Ovra", avatar: null },
    viewMode: "chat",
    sessionId: "s1",
    affordances: { workSession: true, reply: true, discard: true },
    t,
    language: "en",
    now: NOW,
    agentById: (id) => (id === "agent-forge" ? { id, name: "Forge", avatar: "🔧" } : null),
    ...extra,
  });
}

describe("an answer in the chat view", () => {
  const answer = message({
    id: 40,
    content: "First part.\n\n  Second part.  \n \nThird part.",
    metadata: { usage: { prompt_tokens: 100, completion_tokens: 20 } },
  });

  test("becomes one row per paragraph, spoken as one text, with the buttons and usage on the last", () => {
    const rows = feed([answer]);
    expect(rows.map((row) => [row.key, row.content, row.turnEnd, row.usage !== null])).toEqual([
      ["40-p0", "First part.", false, false],
      ["40-p1", "Second part.", false, false],
      ["40-p2", "Third part.", true, true],
    ]);
    expect(new Set(rows.map((row) => row.speakText))).toEqual(new Set(["First part.\nSecond part.\nThird part."]));
    expect(rows.every((row) => row.speakable)).toBe(true);
  });

  test("stays one row with its blocks in the transcript view", () => {
    const rows = feed([{ ...answer, blocks: [{ type: "text", content: "x" }] }], { viewMode: "transcript" });
    expect(rows.map((row) => [row.key, row.turnEnd, row.blocks.length])).toEqual([["40", true, 1]]);
  });

  test("prefers the server's chat text when it gives one", () => {
    const rows = feed([{ ...answer, metadata: { chat_text: "Short.\n\nAnswer." } }]);
    expect(rows.map((row) => row.content)).toEqual(["Short.", "Answer."]);
  });
});

describe("a message with nothing to read", () => {
  test.each([
    ["deliverables", { metadata: { deliverables: [{ id: "d1", filename: "report.pdf", size: 2048 }] } }, "row"],
    ["a work session", { metadata: { work_session_id: "w1" } }, "row"],
    ["an awaited reply", { awaiting_reply: true }, "row"],
    ["a stopped partial answer", { metadata: { stopped: "keep" } }, "row"],
    ["only usage", { metadata: { usage: { prompt_tokens: 5, completion_tokens: 1 } } }, "usage"],
    ["nothing at all", {}, "none"],
  ] as const)("with %s keeps %s", (_what, extra, kept) => {
    const rows = feed([message({ content: "  ", ...(extra as Partial<Message>) })]);
    const expected = kept === "none" ? [] : [{ content: "", turnEnd: true, usageOnly: kept === "usage" }];
    expect(rows.map(({ content, turnEnd, usageOnly }) => ({ content, turnEnd, usageOnly }))).toEqual(expected);
  });

  test("a usage-only row is left out of the list but counts for the token total", () => {
    const rows = feed([
      message({ content: "Hi.", metadata: { usage: { prompt_tokens: 10, completion_tokens: 2 } } }),
      message({ content: "", metadata: { usage: { input_tokens: 1, output_tokens: 1 } } }),
    ]);
    expect(visibleRows(rows).map((row) => row.content)).toEqual(["Hi."]);
    expect(tokenTotal(rows)).toEqual({ input: 11, output: 3 });
  });

  test("a message with deliverables stays when the view offers nothing else", () => {
    const rows = feed([message({ content: "", metadata: { deliverables: [{ id: 7, filename: "a.csv" }] } })], {
      affordances: { workSession: false, reply: false, discard: false },
    });
    expect(rows.map((row) => row.deliverables)).toEqual([[{ id: "7", filename: "a.csv", size: null }]]);
  });
});

describe("who a row is from", () => {
  test("the user, the conversation's agent, another agent, and the system", () => {
    const rows = feed(
      [
        message({ role: "user", content: "Hello" }),
        message({ content: "Hi." }),
        message({ content: "Fixed.", author_agent_id: "agent-forge" }),
        message({ content: "beat", metadata: { source: "heartbeat" } }),
        message({ role: "user", content: "tick", metadata: { source: "heartbeat" } }),
      ],
      { viewMode: "transcript" },
    );
    expect(rows.map((row) => [row.author.name, row.self])).toEqual([
      ["conversation.author.you", true],
      ["Ovra", false],
      ["Forge", false],
      ["conversation.author.system", false],
      ["conversation.author.system", false],
    ]);
  });

  test("rows of one author within five minutes continue each other; a gap, the user or a note breaks the run", () => {
    const rows = feed(
      [
        message({ content: "a", created_at: at(30) }),
        message({ content: "b", created_at: at(27) }),
        message({ content: "c", created_at: at(20) }),
        message({ content: "d", created_at: at(19), author_agent_id: "agent-forge" }),
        message({ role: "user", content: "e", created_at: at(18) }),
        message({ content: "f", created_at: at(17) }),
        message({ content: "g", created_at: at(18) }),
        message({ content: "h", created_at: at(2), metadata: { work_session_id: "w" } }),
        message({ content: "i", created_at: at(1), metadata: { work_session_id: "w" } }),
      ],
      { viewMode: "transcript" },
    );
    expect(rows.map((row) => `${row.content}${row.continuation ? "+" : ""}`).join(" ")).toBe("a b+ c d e f g h i+");
  });
});

test("a forwarded note follows the user's reply to the note's message", () => {
  const rows = feed(
    [
      message({ id: 10, content: "Which day?" }),
      message({ id: 11, role: "user", content: "Friday", metadata: { reply_to: { message_id: 10 } } }),
      message({ id: 12, content: "Noted." }),
    ],
    { forwardedNotes: [{ key: "r1", messageId: 10, title: "Trip plan" }] },
  );
  expect(rows.map((row) => [row.key, row.boundary?.label ?? row.content])).toEqual([
    ["10-p0", "Which day?"],
    ["11", "Friday"],
    ["forwarded:r1", 'conversation.boundary.passedTo {"title":"Trip plan"}'],
    ["12-p0", "Noted."],
  ]);
});

test("a local echo is keyed by its client id until stored", () => {
  const rows = feed([{ role: "user", content: "hi", created_at: at(0), client_id: "c-1" }]);
  expect(rows.map((row) => [row.key, row.id])).toEqual([["local:c-1", null]]);
});

describe("an agent's unified feed", () => {
  const inSession = (session: string, content: string, extra: Partial<Message> = {}) =>
    message({ content, session_id: session, session_title: `Title ${session}`, ...extra });
  const chips: Record<string, { kind: string; sessionTitle: string; previousSessionId: string; corrected: boolean }> = {
    moved: { kind: "new", sessionTitle: "Fado", previousSessionId: "a", corrected: false },
    replied: { kind: "reply", sessionTitle: "", previousSessionId: "a", corrected: false },
    fixed: { kind: "back", sessionTitle: "", previousSessionId: "b", corrected: true },
  };
  const undone: string[] = [];
  const rows = unifiedFeed({
    messages: [
      inSession("a", "one"),
      inSession("a", "two"),
      inSession("b", "three"),
      inSession("pending", "four", { awaiting_route: true }),
      inSession("c", "five", { request_id: "moved" }),
      inSession("d", "six", { request_id: "replied" }),
      inSession("pending", "seven", { request_id: "fixed" }),
    ],
    agent: { id: "agent-ovra", name: "Ovra", avatar: null },
    viewMode: "transcript",
    sessionId: null,
    affordances: { workSession: false, reply: false, discard: false },
    t,
    language: "en",
    now: NOW,
    agentById: () => null,
    chipFor: (m) => (m.request_id ? (chips[m.request_id] ?? null) : null),
    onUndo: (chip) => undone.push(chip.kind),
    onOpen: () => {},
  });

  test("puts a boundary wherever the conversation changes, keeping a row that waits for its route in place", () => {
    expect(rows.map((row) => row.boundary?.label ?? row.content)).toEqual([
      "one",
      "two",
      "— Title b —",
      "three",
      "four",
      'conversation.boundary.newThreadTitled {"title":"Fado"}',
      "five",
      'conversation.boundary.replyingIn {"where":"Title d"}',
      "six",
      'conversation.boundary.backTo {"where":"Title pending"}',
      "seven",
    ]);
  });

  test("offers undo for a move that is not a reply and not corrected, and no link to a pending thread", () => {
    const boundaries = rows.filter((row) => row.boundary).map((row) => row.boundary!);
    expect(boundaries.map((b) => [b.onUndo !== null, b.corrected, b.onOpen !== null])).toEqual([
      [false, false, true],
      [true, false, true],
      [false, false, true],
      [false, true, false],
    ]);
    boundaries[1]!.onUndo!();
    expect(undone).toEqual(["new"]);
  });
});

test.each([
  ["came by WhatsApp", { via: "whatsapp" }, true],
  ["names a channel but no way in", { channel: "whatsapp" }, false],
])("a user row that %s shows \"via WhatsApp\" accordingly", (_, metadata, shown) => {
  const [row] = feed([message({ role: "user", content: "On my way", metadata })]);
  expect(row!.viaWhatsApp).toBe(shown);
});
