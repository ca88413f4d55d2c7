import { describe, expect, test } from "vitest";
import { translate } from "../i18n/translate";
import type { Tool, ToolList } from "./records";
import { acceptFooter, markReason, offReasonText, partitionTools, sortingHeading } from "./sortRules";

const en = (key: string, values?: Record<string, string | number>) => translate("en", key, values);
const es = (key: string, values?: Record<string, string | number>) => translate("es", key, values);

const tool = (name: string, fields: Partial<Tool> = {}): Tool => ({
  name,
  title: null,
  description: "",
  kind: "read",
  source: "rule",
  sorted: false,
  flagged: false,
  recheck: null,
  off_reason: null,
  why: null,
  ...fields,
});

describe("why a tool is off", () => {
  test.each([
    ["inputs", "Off: its inputs can't be passed to the model."],
    ["total", "Off: past the 256 KB of definitions Ovra takes from one system."],
    ["weird", "Off: weird"],
  ])("%s reads %s", (reason, text) => {
    expect(offReasonText(reason, en)).toBe(text);
  });
});

describe("the heading over a system's tools", () => {
  const counts = { read: 70, change: 30, irreversible: 10 };
  const list = (tools: Tool[], fields: Partial<ToolList> = {}): ToolList => ({ tools, counts, all_sorted: false, hints: false, ...fields });

  test("a system over the limits says so and gives the suggestion for what it can offer", () => {
    const tools = [tool("a"), tool("b", { flagged: true }), tool("c", { off_reason: "count", kind: "off" }), tool("d", { off_reason: "inputs", kind: "off" })];
    expect(sortingHeading(list(tools), counts, "Tracker", false, en)).toEqual([
      "Tracker offers 4 tools. Ovra can offer at most 100 from one system, and 256 KB of their definitions; 2 are off, each with its reason.",
      "Suggested for the 2 it can offer: 70 read · 30 change · 10 irreversible, 1 of them marked for your look.",
    ]);
  });

  test("a system within the limits explains the suggestion by its hints", () => {
    const tools = [tool("a"), tool("d", { off_reason: "inputs", kind: "off" })];
    expect(sortingHeading(list(tools, { hints: true }), counts, "Tracker", false, en)).toEqual([
      "No agent can use Tracker until you've confirmed what each tool does.",
      "Tracker sends its own hints; where they and the name disagree, Ovra picked the stricter kind and marked the tool.",
      "Suggested: 70 read · 30 change · 10 irreversible, 0 of them marked for your look.",
    ]);
  });

  test("tools waiting for a re-check leave the heading to their section", () => {
    expect(sortingHeading(list([tool("a", { recheck: "new" })]), counts, "Tracker", false, en)).toEqual([]);
  });

  test("all sorted, inside the setup, points to the Tools tab", () => {
    expect(sortingHeading(list([tool("a", { sorted: true })], { all_sorted: true }), counts, "Tracker", true, en)).toEqual([
      "1 tool confirmed.",
      "You can change any tool's kind later on Tracker's Tools tab.",
    ]);
  });
});

describe("the footer under Accept", () => {
  test.each([
    [[tool("a"), tool("b")], "Accept confirms the 2 unmarked tools."],
    [[tool("a"), tool("b", { source: "person", kind: "change" })], "Accept confirms the 2 unmarked tools, including the one you moved to Change."],
    [
      [tool("a", { source: "person", kind: "change" }), tool("b", { source: "person", kind: "off" }), tool("m", { flagged: true })],
      "Accept confirms the 2 unmarked tools, including the 2 you moved. The marked tool needs its own Confirm.",
    ],
  ])("%#: %s", (tools, footer) => {
    expect(acceptFooter(partitionTools(tools), en)).toBe(footer);
  });
});

describe("the reason for a mark", () => {
  const sent = "Tracker's hints say send_invoice only looks, but its name says it sends. Suggested Irreversible; look at it yourself.";
  test.each([
    [sent, "Las indicaciones de Tracker dicen que send_invoice solo mira, pero su nombre dice que envía. Sugerido: Irreversible; revísala tú mismo."],
    [
      "Tracker's hints say send_invoice is a change, but its name says it publishs. Suggested Irreversible; look at it yourself.",
      "Las indicaciones de Tracker dicen que send_invoice es un cambio, pero su nombre dice que publica. Sugerido: Irreversible; revísala tú mismo.",
    ],
    [
      "Tracker's hints say send_invoice only looks, but its name doesn't start with a read verb. Suggested Change; look at it yourself.",
      "Las indicaciones de Tracker dicen que send_invoice solo mira, pero su nombre no empieza con un verbo de lectura. Sugerido: Cambio; revísala tú mismo.",
    ],
    ["Look at this one: it can carry or run other actions.", "Revisa esta: puede llevar o ejecutar otras acciones."],
    [sent.replace("sends.", "sends!"), sent.replace("sends.", "sends!")],
  ])("%s", (why, shown) => {
    expect(markReason(why, "Tracker", "send_invoice", es, en)).toBe(shown);
  });
});
