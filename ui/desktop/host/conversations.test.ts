import { describe, expect, test } from "vitest";
import { conversationKind, folderSessionIds, listedSessions } from "./conversations";
import {
  ECHO_GUARD_MS,
  followerOnConnected,
  followerOnOpenFailed,
  followerOnReady,
  followerOnShown,
  initialFollower,
  type FollowerState,
} from "./sessionFollower";

describe("conversationKind", () => {
  test.each([
    ["no kind and no metadata", {}, "apart"],
    ["a work session", { kind: "work" }, "work"],
    ["a null kind counts as dm", { kind: null, metadata: { cwd: "/w" } }, "folder"],
    ["off the record", { metadata: { memory_policy: "off_record", cwd: "/w" } }, "off_record"],
    ["a normal policy marked off the record", { metadata: { off_record: 1 } }, "off_record"],
    ["a fresh policy marked off the record", { metadata: { memory_policy: "fresh", off_record: true } }, "fresh"],
    ["a folder", { metadata: { cwd: "/home/me/w" } }, "folder"],
    ["a folder on a device", { metadata: { edge_device: "laptop" } }, "folder"],
    ["metadata as JSON text", { metadata: '{"cwd":"/w"}' }, "folder"],
    ["metadata as text that is no JSON", { metadata: "{cwd" }, "apart"],
    ["an empty cwd", { metadata: { cwd: "" } }, "apart"],
  ])("%s", (_name, session, kind) => {
    expect(conversationKind(session)).toBe(kind);
  });

  test("only objects with a string id count, and only folder conversations make the set", () => {
    const sessions = listedSessions({
      ok: true,
      sessions: [{ id: "a", metadata: { cwd: "/x" } }, { id: 2, metadata: { cwd: "/x" } }, "b", { id: "c" }],
    });
    expect(sessions!.map((session) => session.id)).toEqual(["a", "c"]);
    expect([...folderSessionIds(sessions!)]).toEqual(["a"]);
    expect(listedSessions({ ok: false, sessions: [] })).toBeNull();
  });
});

const connected = (sessionId: string, agentId = "ag", explicit = true) => ({
  event: "session.connected",
  session_id: sessionId,
  agent_id: agentId,
  explicit,
  agent_name: "Ada",
  title: `About ${sessionId}`,
});

describe("following the agent's conversation", () => {
  const dm = (sessionId: string) => ({ kind: "dm" as const, sessionId, agentId: "ag", marked: true });

  function followingA(): FollowerState {
    return followerOnReady({ ...initialFollower }, connected("A"));
  }

  test("the landing is the conversation followed when the shell became ready", () => {
    const state = followingA();
    expect([state.landing, state.following, state.voiceTo]).toEqual([
      { sessionId: "A" },
      "session:A",
      { kind: "session", name: "Ada", title: "About A" },
    ]);
    const later = followerOnConnected({ ...initialFollower }, connected("X", "ag", false), 0, true).state;
    expect([later.landing, later.following]).toEqual([{ agentId: "ag" }, "unified:ag"]);
  });

  test("opening another conversation swallows the agent's echoes for five seconds; its own event ends the guard", () => {
    let state = followingA();
    state = followerOnShown(state, dm("A"), 0).state;
    const opened = followerOnShown(state, dm("B"), 1_000);
    expect(opened.open).toEqual({ wanted: "session:B", params: { session_id: "B" } });
    state = opened.state;
    const steps: [string, number, unknown][] = [
      ["C", 2_000, null],
      ["A", 1_000 + ECHO_GUARD_MS, null],
      ["B", 1_000 + ECHO_GUARD_MS, null],
      ["C", 1_000 + ECHO_GUARD_MS, { sessionId: "C" }],
    ];
    const seen = steps.map(([id, now]) => {
      const step = followerOnConnected(state, connected(id), now, true);
      state = step.state;
      return step.open;
    });
    expect(seen).toEqual(steps.map(([, , open]) => open));
  });

  test("after five seconds without its echo the guard ends on its own", () => {
    let state = followerOnShown(followingA(), dm("B"), 0).state;
    expect(followerOnConnected(state, connected("C"), ECHO_GUARD_MS, true).open).toBeNull();
    state = followerOnShown(followingA(), dm("B"), 0).state;
    expect(followerOnConnected(state, connected("C"), ECHO_GUARD_MS + 1, true).open).toEqual({ sessionId: "C" });
  });

  test("the agent moving by itself opens the conversation, unless it is shown already", () => {
    const state = followerOnShown(followingA(), dm("A"), 0).state;
    expect(followerOnConnected(state, connected("C"), 10, true).open).toEqual({ sessionId: "C" });
    const showingC = { ...state, shownKey: "session:C" };
    expect(followerOnConnected(showingC, connected("C"), 10, true).open).toBeNull();
    expect(followerOnConnected(state, connected("A"), 10, true).open).toBeNull();
  });

  test("showing what the agent follows sends nothing; a refused open ends the guard", () => {
    expect(followerOnShown(followingA(), dm("A"), 0).open).toBeNull();
    expect(followerOnShown(followingA(), { kind: "channel", id: "c" }, 0).open).toBeNull();
    const opened = followerOnShown(followingA(), { kind: "unified", agentId: "ag" }, 0);
    expect(opened.open!.params).toEqual({ agent_id: "ag" });
    expect(followerOnShown(opened.state, { kind: "unified", agentId: "ag" }, 1).open).toBeNull();
    expect(followerOnOpenFailed(opened.state, "unified:ag").pending).toBeNull();
    expect(followerOnOpenFailed(opened.state, "session:B").pending).toBe("unified:ag");
  });
});
