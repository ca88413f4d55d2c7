import { describe, expect, test } from "vitest";
import { EngineScript } from "../../testing/engineScript";

const reply = { messageId: 7, excerpt: "the quoted part" };
const file = new File(["x"], "notes.txt");

function sentOnce(options: { requestId?: string; replyTo?: typeof reply | null } = {}) {
  const engine = new EngineScript("s1");
  engine.apply({
    type: "send",
    clientId: "c1",
    requestId: options.requestId ?? "q1",
    text: "Book the flight",
    replyTo: options.replyTo ?? null,
    files: [file],
    attachments: [{ name: "notes.txt", content_base64: "eA==" }],
  });
  engine.apply({ type: "socketSendResult", tag: { kind: "message", clientId: "c1" }, ok: true });
  engine.take();
  return engine;
}

describe("sending", () => {
  test("appends an echo, sends the message with its request id, and shows the preparing phase", () => {
    const engine = new EngineScript("s1");
    engine.apply({ type: "send", clientId: "c1", requestId: "q1", text: "Hi", replyTo: reply, voice: true, unifiedAgentId: "a1" });
    expect(engine.sends("send_message")).toEqual([
      {
        session_id: "s1",
        prompt: "Hi",
        stream: true,
        unified: true,
        agent_id: "a1",
        reply_to_message_id: 7,
        reply_excerpt: "the quoted part",
        metadata: { voice: true },
        request_id: "q1",
      },
    ]);
    expect(engine.state.messages.at(-1)).toMatchObject({
      client_id: "c1",
      role: "user",
      content: "Hi",
      metadata: { reply_to: { message_id: 7, excerpt: "the quoted part", selected: true } },
    });
    engine.apply({ type: "socketSendResult", tag: { kind: "message", clientId: "c1" }, ok: true });
    expect(engine.state.phase).toEqual({ stage: "preparing", detail: "", startedAt: engine.now });
  });

  test("a send the socket could not take gives text, files and target back and leaves no echo", () => {
    const engine = new EngineScript("s1");
    engine.apply({ type: "send", clientId: "c1", requestId: "q1", text: "Hi", replyTo: reply, files: [file] });
    engine.apply({ type: "socketSendResult", tag: { kind: "message", clientId: "c1" }, ok: false });
    expect(engine.state.phase?.stage).toBe("send_failed");
    expect(engine.state.messages).toEqual([]);
    expect(engine.state.restored).toMatchObject({ text: "Hi", files: [file], replyTo: reply });
  });

  test("the newest unacknowledged sends are remembered: the 21st's failure still gives its text and files back", () => {
    const engine = new EngineScript("s1");
    for (let n = 1; n <= 21; n++) {
      engine.apply({ type: "send", clientId: `c${n}`, requestId: `q${n}`, text: `message ${n}`, files: n === 21 ? [file] : [] });
    }
    engine.apply({ type: "socketSendResult", tag: { kind: "message", clientId: "c21" }, ok: false });
    expect(engine.state.restored).toMatchObject({ text: "message 21", files: [file] });
    expect(engine.state.messages.map((message) => message.content)).not.toContain("message 21");
  });

  test("a file that could not be read fails the send and gives everything back", () => {
    const engine = new EngineScript("s1");
    engine.apply({ type: "sendUnreadable", text: "Hi", files: [file], replyTo: null });
    expect(engine.state.phase?.stage).toBe("send_failed");
    expect(engine.state.restored).toMatchObject({ text: "Hi", files: [file] });
    expect(engine.sends("send_message")).toEqual([]);
  });
});

describe("refusals", () => {
  // What each refusal code does to the draft of the send it refused (matched by request id).
  const cases: { code: string; stored?: boolean; restores: boolean }[] = [
    { code: "REPLY_WHILE_BUSY", restores: true },
    { code: "REPLY_TARGET_INVALID", restores: true },
    { code: "ALLOWANCE_EXHAUSTED", restores: true },
    { code: "ALLOWANCE_EXHAUSTED", stored: true, restores: false },
    { code: "ATTACHMENTS_DISABLED", restores: true },
    { code: "ATTACHMENTS_TOO_LARGE", restores: true },
    { code: "ATTACHMENTS_REFUSED", restores: true },
    { code: "STORAGE_FULL", restores: true },
    { code: "SESSION_NOT_FOUND", restores: true },
    { code: "SOMETHING_ELSE", restores: false },
  ];

  test.each(cases)("$code (stored: $stored) gives the text back: $restores", ({ code, stored, restores }) => {
    const engine = sentOnce({ replyTo: reply });
    engine.receive("error", { code, message: `refused: ${code}`, request_id: "q1", ...(stored ? { stored: true } : {}) });
    expect(engine.state.phase).toBeNull();
    if (restores) {
      expect(engine.state.restored).toMatchObject({ text: "Book the flight", files: [file], replyTo: reply });
    } else {
      expect(engine.state.restored).toBeNull();
    }
    const recognised = code !== "SOMETHING_ELSE";
    expect(engine.state.refusal).toEqual(
      recognised ? { code, message: `refused: ${code}`, requestId: "q1", seq: expect.any(Number) } : null,
    );
    expect(engine.state.attachmentError).toBe(recognised ? `refused: ${code}` : null);
    expect(engine.count("loadNewest")).toBe(recognised || stored ? 1 : 0);
  });

  test("an attachment refusal without a request id gives back the newest send; a reply refusal needs its id", () => {
    const engine = sentOnce();
    engine.receive("error", { code: "REPLY_WHILE_BUSY", request_id: "unknown" });
    expect(engine.state.restored).toBeNull();
    engine.receive("error", { code: "ATTACHMENTS_TOO_LARGE" });
    expect(engine.state.restored).toMatchObject({ text: "Book the flight" });
    expect(engine.state.attachmentError).toBe("ATTACHMENTS_TOO_LARGE");
  });

  test("an acknowledged send is forgotten: a later refusal gives nothing back", () => {
    const engine = sentOnce().receive("message_received", { request_id: "q1" });
    expect(engine.state.acked).toMatchObject({ requestId: "q1" });
    engine.receive("error", { code: "ATTACHMENTS_REFUSED" });
    expect(engine.state.restored).toBeNull();
  });

  test("an error of another session clears the phase and nothing else", () => {
    const engine = sentOnce();
    engine.receive("error", { code: "REPLY_WHILE_BUSY", session_id: "other", request_id: "q1" });
    expect(engine.state).toMatchObject({ phase: null, refusal: null, restored: null });
  });

  test("a missing followed session moves the follow back to the socket's own and publishes the refused move", () => {
    const engine = new EngineScript("unified:a1", "unified:a1");
    engine.apply({ type: "follow", convId: "s2" });
    engine.apply({ type: "ignoreSession", sessionId: "s3" });
    engine.receive("error", { code: "SESSION_NOT_FOUND", details: { session_id: "s2" } }, "unified:a1");
    expect(engine.state.convId).toBe("unified:a1");
    expect(engine.state.refusedMove).toMatchObject({ sessionId: "s2" });
    expect(engine.state.refusal).toBeNull();
  });

  test("a refusal naming a queued message is a queue refusal", () => {
    const engine = sentOnce().receive("error", { code: "X", message: "Queue full", queued_id: "k1" });
    expect(engine.state.queueRefusal).toMatchObject({ queuedId: "k1", message: "Queue full" });
  });
});

describe("the queued chip", () => {
  test("blank text queues nothing and cancelling without a chip sends nothing", () => {
    const engine = new EngineScript();
    engine.apply({ type: "queue", id: "k1", text: "   ", when: "next" }).apply({ type: "cancelChip" });
    expect(engine.state.chip).toBeNull();
    expect(engine.sends("queue_message")).toEqual([]);
    expect(engine.sends("cancel_queued")).toEqual([]);
  });

  test("queues, edits and cancels with the chip's own id", () => {
    const engine = new EngineScript("s1");
    engine.apply({ type: "queue", id: "k1", text: "  then this ", when: "on_complete" });
    engine.apply({ type: "updateChip", patch: { when: "next" } }).apply({ type: "cancelChip" });
    expect(engine.sends("queue_message")).toEqual([{ session_id: "s1", queued_id: "k1", text: "then this", when: "on_complete" }]);
    expect(engine.sends("update_queued")).toEqual([{ session_id: "s1", queued_id: "k1", when: "next" }]);
    expect(engine.sends("cancel_queued")).toEqual([{ session_id: "s1", queued_id: "k1" }]);
    expect(engine.state.chip).toBeNull();
  });

  test.each(["no_active_run", "refused"])("a chip cleared by %s puts its text back", (why) => {
    const engine = new EngineScript("s1").apply({ type: "queue", id: "k1", text: "later", when: "on_complete" });
    engine.receive("queued_ack", { queued_id: "k1", [why]: true });
    expect(engine.state.chip).toBeNull();
    expect(engine.state.restored).toMatchObject({ text: "later", files: [] });
  });

  test("a chip the socket could not take is cleared and its text put back", () => {
    const engine = new EngineScript("s1").apply({ type: "queue", id: "k1", text: "later", when: "next" });
    engine.apply({ type: "socketSendResult", tag: { kind: "queue", queuedId: "k1" }, ok: false });
    expect(engine.state.chip).toBeNull();
    expect(engine.state.restored).toMatchObject({ text: "later" });
  });

  test("a failed send of a message queued earlier leaves the current chip and the draft alone", () => {
    const engine = new EngineScript("s1").apply({ type: "queue", id: "k1", text: "first", when: "next" });
    engine.apply({ type: "queue", id: "k2", text: "second", when: "next" });
    engine.apply({ type: "socketSendResult", tag: { kind: "queue", queuedId: "k1" }, ok: false });
    expect(engine.state.chip).toMatchObject({ id: "k2", text: "second" });
    expect(engine.state.restored).toBeNull();
  });

  test("a queued reply whose run had ended goes out at once as a reply", () => {
    const engine = new EngineScript("s1").apply({ type: "queue", id: "k1", text: "yes", when: "on_complete", replyTo: reply });
    engine.receive("queued_ack", { queued_id: "k1", no_active_run: true });
    expect(engine.state.resent).toMatchObject({ sessionId: "s1", text: "yes", replyTo: reply });
    const [sent] = engine.sends("send_message");
    expect(sent).toMatchObject({ prompt: "yes", reply_to_message_id: 7, request_id: engine.state.resent!.requestId });
    expect(engine.state.restored).toBeNull();
    expect(engine.state.rememberedChip).toBeNull();
  });

  test("an injected message clears the chip and reloads", () => {
    const engine = new EngineScript().apply({ type: "queue", id: "k1", text: "later", when: "next" });
    engine.take();
    engine.receive("agent_injected", {});
    expect(engine.state.chip).toBeNull();
    expect(engine.count("loadNewest")).toBe(1);
  });
});

describe("stopping", () => {
  test("discard clears the turn at once; keep waits for the turn to end", () => {
    const engine = new EngineScript("s1").chunk("content_start").chunk("content_delta", { content: "x" });
    engine.apply({ type: "stop", mode: "keep" });
    expect(engine.state).toMatchObject({ pendingStop: "keep", streaming: true });
    engine.apply({ type: "stop", mode: "discard" });
    expect(engine.state).toMatchObject({ pendingStop: null, streaming: false });
    engine.apply({ type: "cancel" });
    expect(engine.sends("stop_agent")).toEqual([
      { session_id: "s1", mode: "keep" },
      { session_id: "s1", mode: "discard" },
    ]);
    expect(engine.sends("cancel_message")).toEqual([{ session_id: "s1" }]);
  });
});
