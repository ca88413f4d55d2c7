import { describe, expect, test } from "vitest";
import type { Message } from "../conversation/types";
import type { TranslateValues } from "../i18n/types";
import { groupBlocks } from "./blockGroups";
import { fallbackNote } from "./rowNotes";
import { streamingView } from "./streamingRow";
import { asideOf } from "./systemNotes";
import { clipLines, fenceFor, inputFragment, languageOfPath } from "./toolText";

const t = (key: string, values?: TranslateValues) => (values ? `${key} ${JSON.stringify(values)}` : key);

describe("the streaming row", () => {
  const tool = { id: "b", type: "tool_call" as const, content: "web_search", index: 0 };
  test.each([
    ["", [], true, "declined"],
    ["", [], false, "working"],
    ["   ", [], false, "working"],
    ["NOTH", [], false, "considering"],
    ["n.o-t h!i", [], false, "considering"],
    ["Nothing to a", [], false, "considering"],
    ["NOTHINGTOADD.", [], false, "considering"],
    ["NOTHINGTOADD, but", [], false, "blocks"],
    ["Note", [], false, "blocks"],
    ["...", [], false, "blocks"],
    ["NOTH", [tool], false, "blocks"],
    ["", [tool], false, "blocks"],
  ] as const)("%j with %j tool blocks, declined %s, shows %s", (text, blocks, declined, expected) => {
    expect(streamingView(text, blocks, declined)).toBe(expected);
  });
});

test("tool blocks run together over blank text; other blocks are left out", () => {
  const items = groupBlocks([
    { id: "1", type: "tool_call", content: "a" },
    { id: "2", type: "text", content: "  " },
    { id: "3", type: "tool_result", content: "a" },
    { id: "4", type: "text", content: "Done." },
    { id: "5", type: "thinking", content: "hm" },
    { id: "6", type: "tool_call", content: "b", tool_result: { truncated: true } },
  ]);
  expect(items.map((item) => (item.kind === "text" ? item.content : item.blocks.map((b) => `${b.id}${b.truncated ? "!" : ""}`).join(",")))).toEqual([
    "1,3",
    "Done.",
    "6!",
  ]);
});

describe("code", () => {
  test.each([
    ["plain", "```"],
    ["one ` tick", "```"],
    ["a ``` fence", "````"],
    ["``````six", "```````"],
  ])("%j is fenced with %s", (code, fence) => {
    expect(fenceFor(code)).toBe(fence);
  });

  test("29 lines show 28 and hide 1; 28 lines show all", () => {
    const lines = (n: number) => Array.from({ length: n }, (_, i) => `line ${i}`).join("\n");
    expect(clipLines(lines(29))).toEqual({ text: lines(28), hidden: 1 });
    expect(clipLines(lines(28))).toEqual({ text: lines(28), hidden: 0 });
  });

  test.each([
    ["src/a.tsx", "typescript"],
    ["x/Y.PY", "python"],
    ["conf.toml", "ini"],
    ["build/Dockerfile", "dockerfile"],
    ["Makefile", ""],
    [".bashrc", ""],
    [undefined, ""],
  ])("%s is coloured as %j", (path, language) => {
    expect(languageOfPath(path)).toBe(language);
  });
});

test.each([
  [{ path: "/tmp/x", command: "  ls \n -la " }, "ls -la"],
  [{ limit: 3, zzz: "any string" }, "any string"],
  [{ limit: 3 }, '{"limit":3}'],
  ['{"query":"fado lisbon"}', "fado lisbon"],
  [{ text: "x".repeat(130) }, `${"x".repeat(120)}…`],
])("the input %j is summed up as %j", (input, fragment) => {
  expect(inputFragment(input)).toBe(fragment);
});

describe("the model fallback note", () => {
  test.each([
    [[{ model: "a", category: "timeout" }], "demo", 'conversation.fallback.unavailable {"by":"conversation.fallback.answeredBy {\\"model\\":\\"demo\\"}","names":"a","count":1}'],
    [
      [{ model: "a", category: "auth" }, { model: "b", category: "config" }],
      null,
      'conversation.fallback.notAllowed {"by":"conversation.fallback.answeredBy {\\"model\\":\\"conversation.fallback.anotherModel\\"}","names":"a, b","count":2}',
    ],
    [
      [{ model: "a", category: "rate_limit" }, { model: "b", category: "weird" }, { model: "c", category: "no_output" }],
      "m",
      'conversation.fallback.after {"by":"conversation.fallback.answeredBy {\\"model\\":\\"m\\"}","names":"a, b and c","count":3}',
    ],
  ])("%j", (skipped, model, expected) => {
    expect(fallbackNote(skipped, model, false, t, "en")).toBe(expected);
  });

  test("is not shown on a failed turn", () => {
    expect(fallbackNote([{ model: "a", category: "timeout" }], "m", true, t, "en")).toBeNull();
  });
});

describe("system notes", () => {
  const note = (source: string, content: string, metadata: Record<string, unknown> = {}): Message => ({
    id: 1, role: "assistant", content, created_at: "2026-01-01T00:00:00Z", metadata: { source, ...metadata },
  });
  const names = (id: string) => (id === "agent-forge" ? "Forge" : null);

  test.each([
    [note("silent_turn", ""), "es", { kind: "silence", label: "conversation.aside.silence", body: "" }],
    [note("delegation_outcome", "All done", { assignee: "agent-forge" }), "es", { kind: "outcome", label: 'conversation.aside.outcomeBy {"name":"Forge"}', body: "All done" }],
    [note("activation_resume", "Back", { answer_impossible: true }), "en", { kind: "resume", label: "conversation.aside.resumeNoAnswer", body: "Back" }],
    [note("allowance_refused", "", { resets_on: "2026-07-01T00:00:00Z" }), "es", { kind: "limit", label: 'conversation.aside.limitOn {"date":"1 de julio"}', body: "" }],
    [note("abnormal_end", "x", { error_category: "context_overflow", said: "too long" }), "es", { kind: "abnormal", label: "conversation.aside.abnormal", body: 'conversation.reason.said {"lead":"conversation.reason.contextOverflow","said":"too long"}' }],
    [note("abnormal_end", "Stopped early", { error_category: "config" }), "es", { kind: "abnormal", label: "conversation.aside.abnormal", body: 'conversation.reason.bare {"lead":"conversation.reason.notSetUp"}' }],
    [note("abnormal_end", "Provider said: no\nmore", { error_category: "server" }), "es", { kind: "abnormal", label: "conversation.aside.abnormal", body: "Provider said: no" }],
    [note("handoff_challenge", "\n  **Hand-off missing**\nDetails follow."), "en", { kind: "challenge", label: "Hand-off missing", body: "**Hand-off missing**\nDetails follow." }],
    [note("delegation_outcome", "Report ready\nSee the file."), "en", { kind: "outcome", label: "Report ready", body: "See the file." }],
    [note("handoff_challenge", "y".repeat(141)), "en", { kind: "challenge", label: `${"y".repeat(139)}…`, body: "y".repeat(141) }],
  ] as const)("%#: %j", (message, language, expected) => {
    expect(asideOf(message, t, language, names, language === "es" ? "es-MX" : "en")).toEqual(expected);
  });

  test("an ordinary message is no note", () => {
    expect(asideOf(note("heartbeat", "x"), t, "en", names)).toBeNull();
  });
});
