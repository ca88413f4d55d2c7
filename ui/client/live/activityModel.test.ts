import { describe, expect, test } from "vitest";
import {
  applyBridgeMessage,
  assignSlots,
  elapsedText,
  EMPTY_MODEL,
  isJustFinished,
  isLive,
  readActivity,
  shownActivities,
  slotPosition,
  waitText,
  workingAgents,
  type ActivityModel,
} from "./activityModel";

const NOW = 1_800_000_000;
const activity = (session: string, fields: Record<string, unknown> = {}) =>
  readActivity({ session_id: session, agent_id: `agent-${session}`, state: "thinking", last_active: NOW - 5, state_started_at: NOW - 5, turn_count: 1, ...fields })!;

describe("live and just finished", () => {
  // The model is looked at again every 15 s: each row is one such look.
  test.each([
    ["thinking 5 s ago", { state: "thinking", last_active: NOW - 5 }, 0, true, false],
    ["a tool 599 s ago", { state: "tool", last_active: NOW - 599 }, 0, true, false],
    ["speaking, 600 s by the next look", { state: "speaking", last_active: NOW - 585 }, 15, false, false],
    ["idle after a turn 80 s ago", { state: "idle", last_active: NOW - 80 }, 0, false, true],
    ["idle after a turn, 90 s by the next look", { state: "idle", last_active: NOW - 80 }, 15, false, false],
    ["finished 100 s ago", { state: "idle", last_active: NOW - 100 }, 0, false, false],
    ["idle without a turn", { state: "idle", turn_count: 0 }, 0, false, false],
    ["an unknown state", { state: "dreaming" }, 0, false, false],
  ])("%s", (_name, fields, later, live, finished) => {
    const a = activity("s", fields);
    expect([isLive(a, NOW + later), isJustFinished(a, NOW + later)]).toEqual([live, finished]);
  });

  test("the map shows live work first, then what just finished, and the rail rings only the live", () => {
    const model = applyBridgeMessage(EMPTY_MODEL, "bridge_snapshot", {
      crew: [
        activity("done", { state: "idle", last_active: NOW - 10 }),
        activity("old", { state: "thinking", last_active: NOW - 700 }),
        activity("busy", { state: "tool", last_active: NOW - 50 }),
        activity("fresh", { state: "thinking", last_active: NOW - 1 }),
      ],
    });
    expect(shownActivities(model, NOW).map((a) => a.session_id)).toEqual(["fresh", "busy", "done"]);
    expect([...workingAgents(model, NOW)].sort()).toEqual(["agent-busy", "agent-fresh"]);
  });
});

describe("bridge messages", () => {
  const snapshot: ActivityModel = applyBridgeMessage(EMPTY_MODEL, "bridge_snapshot", {
    crew: [activity("a"), activity("b"), { agent_id: "no-session" }],
    ticker: Array.from({ length: 45 }, (_, i) => ({ ts: i, kind: "thinking", session_id: "a" })),
    queue: [
      { agent_id: "x", token: 3, kind: "dm" },
      { agent_id: "y", token: 1, kind: "work" },
    ],
  });

  test("a snapshot keeps the last 40 events, sorts the queue and drops rows without a session", () => {
    expect([...snapshot.activities.keys()]).toEqual(["a", "b"]);
    expect(snapshot.ticker).toHaveLength(40);
    expect(snapshot.ticker[0]!.ts).toBe(5);
    expect(snapshot.queue.map((entry) => entry.token)).toEqual([1, 3]);
  });

  test("events remove, add and replace ships and grow the ticker", () => {
    let model = applyBridgeMessage(snapshot, "bridge_event", { removed: "a", event: { ts: 99, kind: "complete", session_id: "a" } });
    model = applyBridgeMessage(model, "bridge_event", { member: activity("new", { state: "tool", tool_name: "search" }) });
    model = applyBridgeMessage(model, "bridge_event", { member: activity("b", { state: "speaking" }) });
    expect([...model.activities.keys()]).toEqual(["b", "new"]);
    expect(model.activities.get("b")!.state).toBe("speaking");
    expect(model.ticker.at(-1)).toMatchObject({ ts: 99, kind: "complete" });
    expect(model.ticker).toHaveLength(40);
  });

  test("a queue change replaces only that agent's entries and keeps the whole queue in token order", () => {
    const model = applyBridgeMessage(snapshot, "bridge_queue", { agent_id: "x", entries: [{ token: 0, kind: "delegation" }, { token: 7, kind: "report" }] });
    expect(model.queue.map((entry) => [entry.agent_id, entry.token])).toEqual([["x", 0], ["y", 1], ["x", 7]]);
  });

  test("a snapshot after a reconnection replaces what the earlier socket said", () => {
    let model = applyBridgeMessage(snapshot, "bridge_event", { member: activity("stale") });
    model = applyBridgeMessage(model, "bridge_queue", { agent_id: "z", entries: [{ token: 1 }] });
    model = applyBridgeMessage(model, "bridge_snapshot", { crew: [activity("c")] });
    expect([...model.activities.keys()]).toEqual(["c"]);
    expect(model.queue).toEqual([]);
    expect(model.ticker).toEqual([]);
  });
});

describe("slots", () => {
  test("ships keep their slots as others come and go, and a newcomer takes the lowest free one", () => {
    const steps: [string[], Record<string, number>][] = [
      [["a", "b", "c"], { a: 0, b: 1, c: 2 }],
      [["c", "a"], { a: 0, c: 2 }],
      [["d", "c", "a", "e"], { a: 0, c: 2, d: 1, e: 3 }],
      [["e"], { e: 3 }],
    ];
    let slots = new Map<string, number>();
    for (const [shown, expected] of steps) {
      slots = assignSlots(slots, shown);
      expect(Object.fromEntries(slots)).toEqual(expected);
    }
  });

  test("every slot lands inside the stage", () => {
    for (let slot = 0; slot < 10; slot++) {
      const { x, y } = slotPosition(slot);
      expect(x).toBeGreaterThanOrEqual(18);
      expect(x).toBeLessThanOrEqual(82);
      expect(y).toBeGreaterThanOrEqual(20);
      expect(y).toBeLessThanOrEqual(74);
    }
    expect(slotPosition(0)).not.toEqual(slotPosition(1));
  });
});

test.each([
  [42, "42s", "42s"],
  [60, "1m 00s", "1m"],
  [187, "3m 07s", "3m"],
  [3599, "59m 59s", "59m"],
  [3600, "1h 0m", "1h 0m"],
  [7500, "2h 5m", "2h 5m"],
])("%i seconds read %s running and %s waiting", (seconds, running, waiting) => {
  expect([elapsedText(seconds), waitText(seconds)]).toEqual([running, waiting]);
});
