import { describe, expect, test } from "vitest";
import type { Message, RoutingEntry } from "./types";
import { initialUnifiedState, unifiedReducer, type UnifiedInput, type UnifiedState } from "./unifiedFeed";

function run(inputs: UnifiedInput[], start: UnifiedState = initialUnifiedState("a1")) {
  let state = start;
  const effects: ReturnType<typeof unifiedReducer>["effects"] = [];
  for (const input of inputs) {
    const step = unifiedReducer(state, input);
    state = step.state;
    effects.push(...step.effects);
  }
  return { state, effects };
}

const stored = (id: number, session: string, content = `row ${id}`): Message => ({
  id,
  role: "assistant",
  content,
  created_at: "",
  session_id: session,
});
const sent = (requestId: string, prompt: string): UnifiedInput => ({
  type: "sent",
  requestId,
  clientId: `c-${requestId}`,
  prompt,
  replyTo: null,
  now: 0,
});
let seq = 0;
const routed = (requestId: string, sessionId: string, chip: Record<string, unknown>): RoutingEntry => ({
  requestId,
  sessionId,
  chip,
  seq: (seq += 1),
});

describe("unified routing", () => {
  const feed: UnifiedInput = { type: "feedLoaded", token: 1, rows: [stored(1, "s1")] };
  const refresh: UnifiedInput = { type: "refresh" };

  test("starts following the newest row's session and sends go pending", () => {
    const { state, effects } = run([refresh, feed, sent("r1", "Hello")]);
    expect(state.followed).toBe("s1");
    expect(effects).toContainEqual({ type: "follow", sessionId: "s1" });
    expect(state.rows.at(-1)).toMatchObject({ content: "Hello", session_id: "pending", awaiting_route: true });
  });

  test("an older send's entry does not move the follow", () => {
    const { state, effects } = run([
      refresh,
      feed,
      sent("r1", "first"),
      sent("r2", "second"),
      { type: "routings", entries: [routed("r2", "s2", { decision_id: "d2", kind: "continue" })], busySessionId: null },
      { type: "routings", entries: [routed("r1", "s3", { decision_id: "d1", kind: "continue" })], busySessionId: null },
    ]);
    expect(state.followed).toBe("s2");
    expect(effects.filter((effect) => effect.type === "follow").map((effect) => effect.type === "follow" && effect.sessionId))
      .toEqual(["s1", "s2"]);
    expect(effects).toContainEqual({ type: "ignoreSession", sessionId: "s3" });
    // The local row still learns where it went.
    expect(state.rows.find((row) => row.request_id === "r1")).toMatchObject({ session_id: "s3", awaiting_route: false });
  });

  test("a repeated decision id is skipped", () => {
    const decision = { decision_id: "d1", kind: "new", session_title: "Taxes" };
    const { state } = run([
      refresh,
      feed,
      sent("r1", "file my taxes"),
      { type: "routings", entries: [routed("r1", "s2", decision)], busySessionId: null },
      { type: "routings", entries: [routed("r1", "s9", decision)], busySessionId: null },
    ]);
    expect(state.followed).toBe("s2");
    expect(state.chips).toHaveLength(1);
    expect(state.rows.find((row) => row.request_id === "r1")?.session_id).toBe("s2");
  });

  test("a reply to an awaited message stays while another session streams", () => {
    const { state, effects } = run([
      refresh,
      feed,
      { type: "sent", requestId: "r1", clientId: "c1", prompt: "yes", now: 0, replyTo: { messageId: 1, sessionId: "s5", sessionTitle: "Trip", awaited: true } },
      { type: "routings", entries: [routed("r1", "s5", { decision_id: "d1", kind: "reply" })], busySessionId: "s1" },
    ]);
    expect(state.followed).toBe("s1");
    expect(effects).toContainEqual({ type: "ignoreSession", sessionId: "s5" });
  });

  test("undo corrects the routing, follows the previous session and sends the prompt there again", () => {
    const { state, effects } = run([
      refresh,
      feed,
      sent("r1", "file my taxes"),
      { type: "routings", entries: [routed("r1", "s2", { decision_id: "d1", kind: "new", session_title: "Taxes" })], busySessionId: null },
      { type: "undo", decisionId: "d1" },
      { type: "undo", decisionId: "d1" },
    ]);
    expect(state.chips).toEqual([
      { decisionId: "d1", kind: "new", sessionTitle: "Taxes", prompt: "file my taxes", previousSessionId: "s1", corrected: true },
    ]);
    const afterUndo = effects.slice(effects.findIndex((effect) => effect.type === "correctRouting"));
    expect(afterUndo).toEqual([
      { type: "correctRouting", decisionId: "d1", target: "s1" },
      { type: "follow", sessionId: "s1" },
      { type: "sendAgain", sessionId: "s1", prompt: "file my taxes" },
    ]);
    expect(state.followed).toBe("s1");
  });

  test("only the newest feed refresh applies, and local rows stay until a stored row takes their place", () => {
    const { state } = run([
      refresh,
      refresh,
      sent("r1", "one"),
      sent("r2", "two"),
      { type: "feedLoaded", token: 2, rows: [{ ...stored(5, "s1", "one"), role: "user" }] },
      { type: "feedLoaded", token: 1, rows: [] },
    ]);
    expect(state.rows.map((row) => row.id ?? row.content)).toEqual([5, "two"]);
  });
});
