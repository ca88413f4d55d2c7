import { describe, expect, test } from "vitest";
import { DECLINED_VISIBLE_MS, ROUTING_LIMIT } from "./streamChunk";
import { EngineScript, row } from "../../testing/engineScript";

describe("stream chunks", () => {
  test("keep the last twenty routing entries, even for an ignored session", () => {
    const engine = new EngineScript("s1").apply({ type: "ignoreSession", sessionId: "elsewhere" });
    for (let index = 0; index <= ROUTING_LIMIT; index += 1) {
      engine.chunk("routing", { session_id: "elsewhere", request_id: `r${index}`, metadata: { kind: "new" } });
    }
    expect(engine.state.routings).toHaveLength(ROUTING_LIMIT);
    expect(engine.state.routings[0]!.requestId).toBe("r1");
    expect(engine.state.routings.at(-1)).toMatchObject({ requestId: "r20", sessionId: "elsewhere", chip: { kind: "new" } });
  });

  test("a forwarded completion then an answer_forwarded chunk publish twice and reload once", () => {
    const engine = new EngineScript();
    engine.take();
    engine.chunk("status", { metadata: { stage: "thinking" } });
    engine.chunk("complete", {
      request_id: "r1",
      metadata: { answer_forwarded: true, waiting_session_id: "w1", waiting_session_title: "Taxes" },
    });
    const first = engine.state.forwarded;
    expect(first).toMatchObject({ requestId: "r1", waitingSessionId: "w1", waitingSessionTitle: "Taxes" });
    expect(engine.state.phase).toBeNull();
    engine.chunk("answer_forwarded", { request_id: "r1", metadata: { waiting_session_id: "w1" } });
    expect(engine.state.forwarded!.seq).toBeGreaterThan(first!.seq);
    expect(engine.state.forwarded!.waitingSessionTitle).toBe("");
    // A third report of the same forwarding is not news.
    const second = engine.state.forwarded;
    engine.chunk("answer_forwarded", { request_id: "r1" });
    expect(engine.state.forwarded).toBe(second);
    expect(engine.count("loadNewest")).toBe(1);
  });

  test("a forwarded answer to a reply sent here leaves a note under that reply", () => {
    const engine = new EngineScript();
    engine.apply({ type: "send", clientId: "c1", requestId: "r1", text: "yes", replyTo: { messageId: 41 } });
    engine.chunk("answer_forwarded", { request_id: "r1", metadata: { waiting_session_title: "Taxes" } });
    engine.chunk("answer_forwarded", { request_id: "r9" });
    expect(engine.state.forwardedNotes).toEqual([{ key: "r1", messageId: 41, title: "Taxes" }]);
    engine.apply({ type: "open", convId: "s2", socketKey: null });
    expect(engine.state.forwardedNotes).toEqual([]);
  });

  test("a declined turn shows until its timer fires, and an older timer does nothing", () => {
    const engine = new EngineScript();
    engine.chunk("content_start", { request_id: "r1" }).chunk("content_delta", { content: "Hm" });
    engine.chunk("complete", { request_id: "r1", metadata: { skipped: true } });
    const timers = engine.effects.filter((effect) => effect.type === "startDeclinedTimer");
    expect(timers).toEqual([{ type: "startDeclinedTimer", token: expect.any(Number), ms: DECLINED_VISIBLE_MS }]);
    expect(engine.state.declined).toBe(true);
    const token = (timers[0] as { token: number }).token;
    engine.apply({ type: "declinedElapsed", token: token - 1 });
    expect(engine.state.declined).toBe(true);
    engine.apply({ type: "declinedElapsed", token });
    expect(engine.state).toMatchObject({ declined: false, streaming: false, streamingText: "", streamingBlocks: [] });
  });

  test("builds text and tool blocks, in order, from deltas and tool chunks", () => {
    const engine = new EngineScript();
    engine.chunk("status", { metadata: { stage: "recall" } });
    expect(engine.state.phase).toEqual({ stage: "recall", detail: "", startedAt: engine.now });
    engine.chunk("content_start", { request_id: "r1", author_agent_id: "a1" });
    engine.chunk("content_delta", { content: "Let me " }).chunk("content_delta", { content: "look." });
    engine.chunk("tool_use_start", { content: "search", metadata: { input: { q: "x" } } });
    engine.chunk("tool_use_done", { metadata: { result_preview: "3 hits" } });
    engine.chunk("turn_boundary").chunk("content_delta", { content: "Found it." });
    expect(engine.state.streamingBlocks).toEqual([
      { id: "t0", type: "text", content: "Let me look.", index: 0 },
      { id: "tool1", type: "tool_call", content: "search", tool_input: { q: "x" }, tool_result: "3 hits", index: 1 },
      { id: "t2", type: "text", content: "Found it.", index: 2 },
    ]);
    expect(engine.state).toMatchObject({ streaming: true, step: 1, streamingAuthorId: "a1", phase: null });
    expect(engine.effects.filter((effect) => effect.type === "callback").map((effect) => effect.type === "callback" && effect.name))
      .toEqual(["onTurnStart", "onDelta", "onDelta", "onDelta"]);
  });

  test("a stage after busy_elsewhere restarts the phase clock; other stages keep it", () => {
    const engine = new EngineScript();
    engine.chunk("status", { metadata: { stage: "busy_elsewhere" } });
    const started = engine.now;
    engine.now += 5000;
    engine.chunk("status", { metadata: { stage: "busy_elsewhere", detail: "In Taxes" } });
    expect(engine.state.phase).toEqual({ stage: "busy_elsewhere", detail: "In Taxes", startedAt: started });
    engine.now += 5000;
    engine.chunk("status", {});
    expect(engine.state.phase).toEqual({ stage: "preparing", detail: "", startedAt: engine.now });
  });

  test("chunks of a suppressed request or an ignored session leave the turn alone", () => {
    const engine = new EngineScript("s1");
    engine.chunk("content_start", { request_id: "r1" }).chunk("content_delta", { request_id: "r1", content: "Hi" });
    engine.apply({ type: "ignoreSession", sessionId: "other" });
    engine.chunk("content_delta", { request_id: "r2", session_id: "other", content: " there" });
    expect(engine.state.streamingText).toBe("Hi");
    engine.apply({ type: "suppressRequest", requestId: "r1" });
    expect(engine.state.streaming).toBe(false);
    engine.chunk("content_delta", { request_id: "r1", content: "again" });
    expect(engine.state.streamingText).toBe("");
  });
});

describe("reconnecting", () => {
  const midTurn = () => {
    const engine = new EngineScript();
    engine.receive("connection_ack");
    engine.chunk("content_start", { request_id: "r1" }).chunk("content_delta", { content: "Half a" });
    engine.receive("work_progress", { items: [{ task: "taxes" }] });
    engine.take();
    engine.apply({ type: "dropped" });
    expect(engine.state.connected).toBe(false);
    return engine;
  };

  test("with no chunk after the drop, the half turn and the work list are cleared and history reloads", () => {
    const engine = midTurn().receive("connection_ack");
    expect(engine.state).toMatchObject({ streaming: false, streamingText: "", workProgress: [], connected: true });
    expect(engine.count("loadNewest")).toBe(1);
  });

  test("a chunk and a work report after the drop keep the turn and the list", () => {
    const engine = midTurn();
    engine.chunk("content_delta", { content: " turn" }).receive("work_progress", { items: [{ task: "mail" }] });
    engine.receive("connection_ack");
    expect(engine.state.streamingText).toBe("Half a turn");
    expect(engine.state.workProgress.map((item) => item.task)).toEqual(["mail"]);
    expect(engine.count("loadNewest")).toBe(1);
  });

  test("the first acknowledgement reloads nothing", () => {
    const engine = new EngineScript();
    engine.take();
    expect(engine.receive("connection_ack").count("loadNewest")).toBe(0);
  });
});

describe("history pages", () => {
  test("merge as the rules say", () => {
    const echo = { client_id: "c1", role: "user" as const, content: "hi", created_at: "" };
    const cases: {
      name: string;
      held: ReturnType<typeof row>[];
      heldHasMore: boolean;
      page: ReturnType<typeof row>[];
      pageHasMore: boolean;
      ids: (number | undefined)[];
      hasMore: boolean;
    }[] = [
      { name: "empty page", held: [row(1), row(2)], heldHasMore: true, page: [], pageHasMore: true, ids: [], hasMore: false },
      { name: "first page", held: [], heldHasMore: false, page: [row(5), row(6)], pageHasMore: true, ids: [5, 6], hasMore: true },
      {
        name: "older page held keeps hasMore",
        held: [row(1), row(2), row(5)],
        heldHasMore: false,
        page: [row(5), row(6)],
        pageHasMore: true,
        ids: [1, 2, 5, 6],
        hasMore: false,
      },
      {
        name: "echo dropped",
        held: [row(5), echo],
        heldHasMore: false,
        page: [row(5), row(6)],
        pageHasMore: false,
        ids: [5, 6],
        hasMore: false,
      },
    ];
    for (const entry of cases) {
      const engine = new EngineScript();
      engine.page(entry.held, entry.heldHasMore).apply({ type: "reload" }).page(entry.page, entry.pageHasMore);
      expect(engine.state.messages.map((message) => message.id), entry.name).toEqual(entry.ids);
      expect(engine.state.hasMore, entry.name).toBe(entry.hasMore);
      expect(engine.state.historyLoaded, entry.name).toBe(true);
    }
  });

  test("a page with the same length and last id keeps the list held", () => {
    const engine = new EngineScript().page([row(1), row(2)]);
    const held = engine.state.messages;
    engine.apply({ type: "reload" }).page([row(1), row(2)]);
    expect(engine.state.messages).toBe(held);
  });

  test("a superseded load or one of another conversation does not apply", () => {
    const engine = new EngineScript("s1");
    const first = engine.take().find((effect) => effect.type === "loadNewest")!;
    engine.apply({ type: "reload" });
    const second = engine.take().find((effect) => effect.type === "loadNewest")!;
    if (first.type !== "loadNewest" || second.type !== "loadNewest") throw new Error("loads expected");
    engine.apply({ type: "newestLoaded", epoch: second.epoch, load: second.load, page: { messages: [row(9)], hasMore: false } });
    engine.apply({ type: "newestLoaded", epoch: first.epoch, load: first.load, page: { messages: [row(1)], hasMore: false } });
    expect(engine.state.messages.map((message) => message.id)).toEqual([9]);
    engine.apply({ type: "open", convId: "s2", socketKey: null });
    engine.apply({ type: "newestLoaded", epoch: second.epoch, load: second.load + 5, page: { messages: [row(1)], hasMore: false } });
    expect(engine.state.messages).toEqual([]);
  });

  test("an older page goes in front and an empty one ends the paging", () => {
    const engine = new EngineScript().page([row(51), row(52)], true);
    engine.apply({ type: "olderLoaded", epoch: engine.state.epoch, page: { messages: [row(50), row(51)], hasMore: true } });
    expect(engine.state.messages.map((message) => message.id)).toEqual([50, 51, 52]);
    expect(engine.state.hasMore).toBe(true);
    engine.apply({ type: "olderLoaded", epoch: engine.state.epoch, page: { messages: [], hasMore: true } });
    expect(engine.state.hasMore).toBe(false);
  });
});
