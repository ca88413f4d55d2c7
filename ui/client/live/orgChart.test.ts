import { describe, expect, test } from "vitest";
import { EDITOR_LAYOUT, elbowPath, layoutChart, parseChart, pruneChart, putUnder, removeSeat, serializeChart, setSeatTitle, VIEW_LAYOUT, type OrgChart } from "./orgChart";

const chart = (seats: Record<string, string | null>): OrgChart =>
  new Map(Object.entries(seats).map(([id, boss]) => [id, { reports_to: boss, title: "" }]));
const bosses = (value: OrgChart | null) => (value ? Object.fromEntries([...value].map(([id, seat]) => [id, seat.reports_to])) : null);
const stored = (seats: unknown) => JSON.stringify({ v: 1, seats });

describe("reading a stored chart", () => {
  test.each([
    ["blank", "  ", null],
    ["not JSON", "{v:1", null],
    ["another version", JSON.stringify({ v: 2, seats: {} }), null],
    ["seats not an object", JSON.stringify({ v: 1, seats: [] }), null],
    ["odd fields", stored({ a: { reports_to: 7, title: 3 }, b: "x" }), { a: null, b: null }],
    ["a boss without a seat", stored({ a: { reports_to: "gone" }, b: { reports_to: "a" } }), { a: null, b: "a" }],
    ["a seat under itself", stored({ a: { reports_to: "a" } }), { a: null }],
    ["two seats under each other", stored({ a: { reports_to: "b" }, b: { reports_to: "a" } }), { a: "b", b: null }],
    ["a longer loop", stored({ a: { reports_to: "c" }, b: { reports_to: "a" }, c: { reports_to: "b" }, d: { reports_to: "c" } }), { a: "c", b: null, c: "b", d: "c" }],
  ])("%s", (_name, text, expected) => {
    expect(bosses(parseChart(text))).toEqual(expected);
  });

  test("a chart with a loop still lays out and prunes to an end", () => {
    const loop = parseChart(stored({ a: { reports_to: "b" }, b: { reports_to: "a" } }))!;
    expect(layoutChart(loop, VIEW_LAYOUT).nodes.map((node) => node.id).sort()).toEqual(["a", "b", "you"]);
    expect(bosses(pruneChart(loop, new Set(["a"])))).toEqual({ a: null });
  });

  test("an empty chart is written as an empty text, and a written chart reads back", () => {
    expect(serializeChart(new Map())).toBe("");
    const value = setSeatTitle(chart({ a: null, b: "a" }), "b", "Sales");
    expect(parseChart(serializeChart(value))).toEqual(value);
  });
});

test("pruning moves the reports of a removed agent up to its nearest kept boss", () => {
  const value = chart({ boss: null, gone: "boss", alsoGone: "gone", worker: "alsoGone", orphan: "alsoGone", unknown: "boss" });
  expect(bosses(pruneChart(value, new Set(["boss", "worker", "orphan"])))).toEqual({ boss: null, worker: "boss", orphan: "boss" });
  expect(bosses(pruneChart(chart({ gone: null, worker: "gone" }), new Set(["worker"])))).toEqual({ worker: null });
});

describe("the editor", () => {
  const base = chart({ a: null, b: "a", c: "b" });
  test.each([
    ["under itself", "a", "a", null],
    ["under its own report", "a", "c", null],
    ["under someone without a seat", "b", "x", null],
    ["moved under the person", "c", null, { a: null, b: "a", c: null }],
    ["moved sideways", "c", "a", { a: null, b: "a", c: "a" }],
    ["a tray agent added under a seat", "d", "c", { a: null, b: "a", c: "b", d: "c" }],
  ])("putting a seat %s", (_name, id, boss, expected) => {
    expect(bosses(putUnder(base, id as string, boss as string | null))).toEqual(expected);
  });

  test("removing a seat moves its direct reports up to its boss", () => {
    expect(bosses(removeSeat(base, "b"))).toEqual({ a: null, c: "a" });
    expect(bosses(removeSeat(base, "a"))).toEqual({ b: null, c: "b" });
  });

  test("a seat's title is cut at 60 characters", () => {
    expect(setSeatTitle(base, "a", "x".repeat(70)).get("a")!.title).toHaveLength(60);
  });
});

describe("layout", () => {
  test("leaves take slots from the left and parents sit midway over their children", () => {
    const { nodes, width, height } = layoutChart(chart({ a: null, b: "a", c: "a", d: null }), VIEW_LAYOUT);
    const at = Object.fromEntries(nodes.map((node) => [node.id, [node.x, node.y]]));
    expect(at).toEqual({ you: [442.5, 62], a: [270, 210], b: [155, 400], c: [385, 400], d: [615, 210] });
    expect([width, height]).toEqual([2 * 40 + 3 * 230, 400 + 128]);
  });

  test("an empty chart is the person alone", () => {
    expect(layoutChart(new Map(), EDITOR_LAYOUT)).toEqual({ nodes: [{ id: "you", boss: null, x: 125, y: 50, depth: 0 }], width: 250, height: 120 });
  });

  test("lines are straight when level and rounded by at most 12 otherwise", () => {
    expect(elbowPath(100, 0, 100.3, 50)).toBe("M 100 0 L 100.3 50");
    expect(elbowPath(0, 0, 10, 100)).toContain("Q 0 50 5 50");
    expect(elbowPath(0, 0, 200, 100)).toContain("Q 0 50 12 50");
  });
});
