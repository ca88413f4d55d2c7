import { act, fireEvent, render, type RenderResult } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, expect, test, vi } from "vitest";
import { FakeWebSocket, fakeSocketsEachTest } from "../../testing/fakeWebSocket";
import type { ApiClient } from "../api/apiClient";
import { ApprovalStore } from "../approvals/ApprovalStore";
import { ApprovalStoreContext } from "../approvals/approvalStoreContext";
import { DraftStore } from "../composer/DraftStore";
import { forgetPageAvailability } from "../conversation/pageAvailability";
import type { MessageHandler } from "../realtime/RealtimeSocket";
import type { RealtimeConnection } from "../realtime/useRealtime";
import { ShellComposer, ShellDraftsContext } from "./ShellComposer";
import type { ShellHost } from "./shellHost";
import { renderTarget, type ComposerSlotProps, type ShellTarget, type ShownIdentity, type TargetContext } from "./shellTargets";
import "./targetViews";

fakeSocketsEachTest({ fakeTimers: true });

afterEach(forgetPageAvailability);

const page = (messages: unknown[] = []) => async () => ({ messages, has_more: false });

function fakeApi(overrides: Record<string, unknown> = {}): ApiClient {
  return {
    getMessages: vi.fn(page()),
    getThreadMessages: vi.fn(page()),
    getUnifiedDmFeed: vi.fn(page()),
    getSession: vi.fn(async () => ({ id: "w1", agent_name: "Scout", metadata: {} })),
    postThreadMessage: vi.fn(async () => ({})),
    queueThreadMessage: vi.fn(async () => ({})),
    steerWorkSession: vi.fn(async () => ({})),
    markThreadRead: vi.fn(async () => undefined),
    getDmChatViewAvailability: vi.fn(async () => ({ enabled: true })),
    getAttachmentsAvailability: vi.fn(async () => ({ enabled: true })),
    ...overrides,
  } as unknown as ApiClient;
}

/** The shell's socket as a view sees it: handlers by type, and a way to raise an event. */
function fakeRealtime() {
  const handlers = new Map<string, Set<MessageHandler>>();
  const realtime = {
    connected: true,
    on: (type: string, handler: MessageHandler) => void (handlers.get(type) ?? handlers.set(type, new Set()).get(type)!).add(handler),
    off: (type: string, handler: MessageHandler) => void handlers.get(type)?.delete(handler),
  } as unknown as RealtimeConnection;
  const raise = (type: string, payload: Record<string, unknown>) => handlers.get(type)?.forEach((handler) => handler({ type, payload }));
  return { realtime, raise };
}

/** A composer that sends what the test asks, and shows whether it may write. */
let lastSlot: ComposerSlotProps | null = null;
const composer = (slot: ComposerSlotProps): ReactNode => {
  lastSlot = slot;
  return <div className="test-composer" data-can-write={String(slot.canWrite)} />;
};

function show(target: ShellTarget, extra: Partial<TargetContext> = {}): RenderResult {
  const context: TargetContext = {
    close: () => undefined,
    back: () => undefined,
    toggleDetails: () => undefined,
    toggleTerminal: null,
    terminal: null,
    api: fakeApi(),
    agents: [{ id: "agent-ovra", name: "Ovra" }, { id: "agent-scout", name: "Scout" }],
    services: undefined,
    composer,
    approvals: [],
    realtime: fakeRealtime().realtime,
    reload: () => undefined,
    openSession: () => undefined,
    host: undefined,
    ...extra,
  };
  return render(
    <ShellDraftsContext.Provider value={new DraftStore()}>
      <ApprovalStoreContext.Provider value={new ApprovalStore()}>{renderTarget(target, context)}</ApprovalStoreContext.Provider>
    </ShellDraftsContext.Provider>,
  );
}

async function settle(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

/** Opens the view's socket and, given a session, starts a turn streaming in it. */
async function streamTurn(session?: string): Promise<FakeWebSocket> {
  const socket = FakeWebSocket.latest();
  act(() => {
    socket.open();
    socket.receive({ type: "connection_ack", payload: {} });
    if (session) socket.receive({ type: "stream_chunk", payload: { type: "content_start", session_id: session } });
  });
  await settle();
  return socket;
}

const conversations: [ShellTarget, ShownIdentity][] = [
  [{ kind: "dm", sessionId: "s1", agentId: "agent-ovra", title: "Trip" }, { kind: "dm", sessionId: "s1", agentId: "agent-ovra", marked: null }],
  [{ kind: "unified", agentId: "agent-ovra", title: "Ovra" }, { kind: "unified", agentId: "agent-ovra" }],
  [{ kind: "channel", channelId: "c1", threadId: "t1", title: "Plan" }, { kind: "channel", id: "t1" }],
  [{ kind: "agent_dm", sessionId: "a1", agentA: "agent-ovra", agentB: "agent-scout", title: "" }, { kind: "agent_dm", id: "a1" }],
  [{ kind: "work", sessionId: "w1", title: "Survey" }, { kind: "work", id: "w1" }],
];

test.each(conversations)("a %o conversation shows the host's strip under its header and its held note, as plain text, in the composer's place", async (target, identity) => {
  const asked: ShownIdentity[] = [];
  const onAction = vi.fn();
  const host: ShellHost = {
    conversationStrip: (shown) => (asked.push(shown), <span className="test-strip">strip</span>),
    heldElsewhere: () => ({ label: "<b>held</b> by a terminal", actionLabel: "Go to terminal", onAction }),
  };
  const { container } = show(target, { host });
  await settle();
  expect(asked[asked.length - 1]).toEqual(identity);
  const header = container.querySelector(".shell-conversation__header")!;
  expect(header.nextElementSibling?.querySelector(".test-strip")).not.toBeNull();
  const held = container.querySelector(".shell-held-notice")!;
  expect(held.querySelector(".shell-held-notice__label")!.textContent).toBe("<b>held</b> by a terminal");
  expect(held.querySelector("b")).toBeNull();
  expect(container.querySelector(".test-composer")).toBeNull();
  act(() => held.querySelector<HTMLButtonElement>(".shell-held-notice__action")!.click());
  expect(onAction).toHaveBeenCalledTimes(1);
});

test("without a host a conversation has no strip and keeps its composer", async () => {
  const { container } = show(conversations[2]![0]);
  await settle();
  expect(container.querySelector(".shell-conversation__strip")).toBeNull();
  expect(container.querySelector(".test-composer")).not.toBeNull();
});

test("activity the shell hears of refreshes the agent's feed, and a read does not", async () => {
  const api = fakeApi();
  const { realtime, raise } = fakeRealtime();
  show(conversations[1]![0], { api, realtime });
  await settle();
  const reads = () => vi.mocked(api.getUnifiedDmFeed as unknown as () => unknown).mock.calls.length;
  const before = reads();
  raise("inbox_changed", { session_id: "s9", read: true });
  await settle(400);
  expect(reads()).toBe(before);
  raise("inbox_changed", { session_id: "s9", read: false });
  await settle(400);
  expect(reads()).toBe(before + 1);
});

test("a failed post into a thread says why and tells the composer it did not leave", async () => {
  const api = fakeApi({ postThreadMessage: vi.fn(async () => Promise.reject(new Error("The thread is archived"))) });
  const reload = vi.fn();
  const { container } = show(conversations[2]![0], { api, reload });
  await settle();
  let sent: boolean | undefined;
  await act(async () => {
    sent = await lastSlot!.send("Shall we fix the date?");
  });
  expect(sent).toBe(false);
  expect(lastSlot!.draft).toEqual({ kind: "channel", channelId: "c1", threadId: "t1" });
  expect(container.querySelector("[role=alert]")!.textContent).toBe("The thread is archived");
  expect(reload).not.toHaveBeenCalled();
});

test("a steer while a turn is in flight is held back with the note, and the text stays", async () => {
  const api = fakeApi();
  const { container } = show(conversations[4]![0], { api });
  await settle();
  await streamTurn("w1");
  let sent: boolean | undefined;
  await act(async () => {
    sent = await lastSlot!.send("Add the river hall.");
  });
  expect(sent).toBe(false);
  expect(api.steerWorkSession).not.toHaveBeenCalled();
  expect(container.querySelector("[role=alert]")!.textContent).toBe("A turn is in flight — stop it first, then steer.");
});


// What each kind offers in its composer: files, the queue while a turn runs, stop, and who may be mentioned.
const offers: [ShellTarget, string, { files: boolean; queue: boolean; mentions: string[] }][] = [
  [conversations[0]![0], "s1", { files: true, queue: true, mentions: ["Ovra"] }],
  [conversations[1]![0], "unified:agent-ovra", { files: true, queue: true, mentions: [] }],
  [conversations[2]![0], "t1", { files: true, queue: true, mentions: ["Ovra", "Scout"] }],
  [conversations[3]![0], "a1", { files: false, queue: false, mentions: ["Ovra", "Scout"] }],
  [conversations[4]![0], "w1", { files: false, queue: false, mentions: [] }],
];

test.each(offers)("the composer of a %o conversation offers what its kind does", async (target, session, offered) => {
  const stopWorkSession = vi.fn(async () => ({}));
  const stopThreadProcessing = vi.fn(async () => ({}));
  const { container } = show(target, { api: fakeApi({ stopWorkSession, stopThreadProcessing }), composer: (slot) => <ShellComposer {...slot} /> });
  await settle();
  expect(container.querySelector(".shell-composer__attach") !== null).toBe(offered.files);
  const socket = await streamTurn(session);

  // While the turn streams the empty composer stops it, however the kind stops its turns.
  act(() => container.querySelector<HTMLButtonElement>(".shell-composer__stop")!.click());
  const stops = [...socket.sent.filter((frame) => frame.type === "stop_agent").map((frame) => frame.payload.mode), ...stopWorkSession.mock.calls, ...stopThreadProcessing.mock.calls];
  expect(stops).toHaveLength(1);

  const box = container.querySelector("textarea")!;
  fireEvent.change(box, { target: { value: "@" } });
  expect([...container.querySelectorAll(".shell-composer__mentions li")].map((item) => item.textContent)).toEqual(offered.mentions);
  // With text, a kind that queues offers to queue it; the others keep the stop.
  expect(container.querySelector(".shell-composer__send")?.textContent === "Queue message").toBe(offered.queue);
  expect(container.querySelector(".shell-composer__stop") !== null).toBe(!offered.queue);
  // Writing while a turn streams is never taken for being offline.
  fireEvent.change(box, { target: { value: "later" } });
  await act(async () => void fireEvent.keyDown(box, { key: "Enter" }));
  expect(container.querySelector(".shell-composer__status")?.textContent ?? "").not.toContain("Not connected");
});

test("a queued message the agent refuses comes back into the empty draft", async () => {
  const { container } = show(conversations[0]![0], { composer: (slot) => <ShellComposer {...slot} /> });
  await settle();
  const socket = await streamTurn("s1");
  const box = container.querySelector("textarea")!;
  fireEvent.change(box, { target: { value: "And book the taxi." } });
  await act(async () => void fireEvent.keyDown(box, { key: "Enter" }));
  const queued = socket.sent.find((frame) => frame.type === "queue_message")!;
  expect(queued.payload).toMatchObject({ session_id: "s1", text: "And book the taxi.", when: "on_complete" });
  expect(box.value).toBe("");
  expect(container.querySelector(".shell-queued")).not.toBeNull();
  act(() => socket.receive({ type: "queued_ack", payload: { queued_id: queued.payload.queued_id, session_id: "s1", refused: true } }));
  await settle();
  expect(box.value).toBe("And book the taxi.");
});

test("a file the server refuses comes back into the draft with the refusal under the composer", async () => {
  const { container } = show(conversations[0]![0], { composer: (slot) => <ShellComposer {...slot} /> });
  await settle();
  const socket = await streamTurn();
  const plan = new File(["%PDF-1.4"], "plan.pdf", { type: "application/pdf" });
  fireEvent.change(container.querySelector("input[type=file]")!, { target: { files: [plan] } });
  fireEvent.change(container.querySelector("textarea")!, { target: { value: "Here is the plan." } });
  await act(async () => void fireEvent.keyDown(container.querySelector("textarea")!, { key: "Enter" }));
  await settle();
  const sent = socket.sent.find((frame) => frame.type === "send_message")!;
  expect(sent.payload).toMatchObject({ session_id: "s1", prompt: "Here is the plan.", attachments: [{ name: "plan.pdf", content_base64: btoa("%PDF-1.4") }] });
  expect(container.querySelector(".kit-attachment-chip")).toBeNull();
  act(() => socket.receive({ type: "error", payload: { code: "ATTACHMENTS_TOO_LARGE", message: "That file is too large.", request_id: sent.payload.request_id } }));
  await settle();
  expect(container.querySelector("textarea")!.value).toBe("Here is the plan.");
  expect(container.querySelector(".kit-attachment-chip")?.textContent).toContain("plan.pdf");
  expect(container.querySelector("[role=alert]")?.textContent).toBe("That file is too large.");
});

test("between two agents a refused message comes back into the draft with the refusal under the composer", async () => {
  const { container } = show(conversations[3]![0], { composer: (slot) => <ShellComposer {...slot} /> });
  await settle();
  const socket = await streamTurn();
  const box = container.querySelector("textarea")!;
  fireEvent.change(box, { target: { value: "Scout, check the dates." } });
  await act(async () => void fireEvent.keyDown(box, { key: "Enter" }));
  const sent = socket.sent.find((frame) => frame.type === "send_message")!;
  expect(sent.payload).toMatchObject({ session_id: "a1", prompt: "Scout, check the dates." });
  expect(box.value).toBe("");
  act(() => socket.receive({ type: "error", payload: { code: "ALLOWANCE_EXHAUSTED", message: "You've used this month's allowance.", request_id: sent.payload.request_id } }));
  await settle();
  expect(box.value).toBe("Scout, check the dates.");
  expect(container.querySelector("[role=alert]")?.textContent).toBe("You've used this month's allowance.");
});
