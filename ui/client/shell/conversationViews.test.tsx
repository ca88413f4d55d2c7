// The shell's five conversation kinds drawn with the real layout and the real composer:
// a table says which header controls, row actions and composer features each offers, and
// each one offered is clicked once and does what it says.
import { act, fireEvent, render, within } from "@testing-library/react";
import { forwardRef, useImperativeHandle, type ReactNode } from "react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { FakeWebSocket, fakeSocketsEachTest } from "../../testing/fakeWebSocket";
import type { ApiClient } from "../api/apiClient";
import { ApprovalStore } from "../approvals/ApprovalStore";
import { ApprovalStoreContext } from "../approvals/approvalStoreContext";
import { DraftStore } from "../composer/DraftStore";
import { forgetPageAvailability } from "../conversation/pageAvailability";
import type { RealtimeConnection } from "../realtime/useRealtime";
import { ServicesProvider } from "../services/ServicesProvider";
import type { ServicesMap } from "../services/servicesMap";
import { ShellComposer, ShellDraftsContext } from "./ShellComposer";
import { renderTarget, type ShellTarget, type TargetContext } from "./shellTargets";
import "./targetViews";

// The list draws every row here: what a row offers is the question, not which rows fit.
vi.mock("react-virtuoso", () => ({
  Virtuoso: forwardRef(function AllRows(
    props: { data: unknown[]; itemContent: (index: number, item: unknown) => ReactNode; computeItemKey: (index: number, item: unknown) => string },
    ref,
  ) {
    useImperativeHandle(ref, () => ({ scrollToIndex: () => undefined }));
    return <div className="shell-feed__list">{props.data.map((item, index) => <div key={props.computeItemKey(index, item)}>{props.itemContent(index, item)}</div>)}</div>;
  }),
}));

// The microphone: asked for, and never answering, which is all a click can show here.
const microphone = vi.hoisted(() => ({ asked: 0 }));
vi.mock("../speech/micCapture", () => ({
  analyserLevel: () => 0,
  openMicCapture: () => {
    microphone.asked += 1;
    return new Promise(() => undefined);
  },
}));

fakeSocketsEachTest({ fakeTimers: true });
afterEach(forgetPageAvailability);

const at = "2026-12-26T10:00:00Z";
/** One of each thing a row can offer, in the conversation `session`. */
function rows(session: string) {
  return [
    { id: 10, role: "user", content: "Plan the trip", created_at: at, session_id: session, metadata: { attachments: [{ kind: "image", name: "map.png", path: "uploads/map.png" }] } },
    {
      id: 11,
      role: "assistant",
      content: "Here is the itinerary.",
      created_at: at,
      session_id: session,
      metadata: { deliverables: [{ id: "d-1", filename: "itinerary.md", size: 2048 }], work_session_id: "w-9" },
    },
    { id: 12, role: "assistant", content: "Half an answer", created_at: at, session_id: session, metadata: { stopped: "keep" } },
    { id: 13, role: "assistant", content: "Shall I book it?", created_at: at, session_id: session, awaiting_reply: true },
  ];
}

function fakeApi(session: string) {
  const page = async () => ({ messages: rows(session), has_more: false });
  return {
    getMessages: vi.fn(page),
    getThreadMessages: vi.fn(page),
    getUnifiedDmFeed: vi.fn(page),
    getSession: vi.fn(async () => ({ id: "w1", agent_name: "Scout", metadata: {} })),
    deleteMessage: vi.fn(async () => undefined),
    fetchSessionMedia: vi.fn(async () => new Blob(["png"], { type: "image/png" })),
    fetchChannelMedia: vi.fn(async () => new Blob(["png"], { type: "image/png" })),
    markThreadRead: vi.fn(async () => undefined),
    getDmChatViewAvailability: vi.fn(async () => ({ enabled: true })),
    getAttachmentsAvailability: vi.fn(async () => ({ enabled: true })),
  };
}

function fakeServices() {
  return {
    tts: { getTTSConfig: vi.fn(async () => ({ tts_enabled: true })), synthesizeStream: vi.fn(async function* () {}) },
    terminal: { getTerminalAvailability: vi.fn(async () => ({ enabled: true })), terminalWsUrl: () => "/api/ws/terminal" },
    deliverables: { downloadDeliverable: vi.fn(async () => undefined) },
    dictation: { getTranscribeConfig: async () => ({ stt_enabled: false }), transcribeStreamWsUrl: () => "", transcribeRaw: async () => ({}), pcmWorkletUrl: "" },
  };
}

interface Offers {
  header: string[];
  menu: string[];
  rows: string[];
  files: boolean;
  /** Whose media the image loads from, and whether a deliverable downloads. */
  media: string | null;
  download: boolean;
}

const ALL_ROWS = ["View work session", "Read aloud", "Discard response", "Reply", "itinerary.md"];
const kinds: [string, ShellTarget, string, Offers][] = [
  [
    "a direct conversation",
    { kind: "dm", sessionId: "s1", agentId: "agent-ovra", title: "Trip" },
    "s1",
    { header: ["Start voice conversation", "Auto read-aloud: off", "Workspace terminal", "Transcript"], menu: ["Agent settings…", "Rename", "Delete"], rows: ALL_ROWS, files: true, media: "s1", download: true },
  ],
  [
    "an agent's conversation",
    { kind: "unified", agentId: "agent-ovra", title: "Ovra" },
    "s1",
    { header: ["Start voice conversation", "Auto read-aloud: off", "Transcript"], menu: ["Agent settings…"], rows: ALL_ROWS, files: true, media: "s1", download: true },
  ],
  ["a channel thread", { kind: "channel", channelId: "c1", threadId: "t1", title: "Plan" }, "t1", { header: ["Transcript"], menu: ["Rename"], rows: ["itinerary.md"], files: true, media: "c1", download: true }],
  [
    "two agents talking",
    { kind: "agent_dm", sessionId: "a1", agentA: "agent-ovra", agentB: "agent-scout", title: "" },
    "a1",
    { header: ["Transcript"], menu: [], rows: ["itinerary.md"], files: false, media: null, download: false },
  ],
  ["a work session", { kind: "work", sessionId: "w1", title: "Survey" }, "w1", { header: ["Transcript"], menu: [], rows: ["itinerary.md"], files: false, media: null, download: false }],
];

function show(target: ShellTarget, session: string, chatView = true) {
  const api = fakeApi(session);
  api.getDmChatViewAvailability.mockResolvedValue({ enabled: chatView });
  const services = fakeServices();
  const context = {
    close: vi.fn(),
    back: vi.fn(),
    toggleDetails: vi.fn(),
    toggleTerminal: vi.fn(),
    terminal: null,
    api: api as unknown as ApiClient,
    agents: [{ id: "agent-ovra", name: "Ovra" }, { id: "agent-scout", name: "Scout" }],
    services: services as unknown as ServicesMap,
    composer: (slot: Parameters<TargetContext["composer"]>[0]) => <ShellComposer {...slot} />,
    approvals: [],
    realtime: { connected: true, on: () => undefined, off: () => undefined } as unknown as RealtimeConnection,
    reload: vi.fn(),
    openSession: vi.fn(),
    host: undefined,
    rename: target.kind === "dm" || target.kind === "channel" ? vi.fn() : undefined,
    remove: target.kind === "dm" ? vi.fn() : undefined,
    openAgentSettings: vi.fn(),
    onSent: vi.fn(),
  } satisfies TargetContext;
  const view = render(
    <ServicesProvider services={services as unknown as ServicesMap}>
      <ShellDraftsContext.Provider value={new DraftStore()}>
        <ApprovalStoreContext.Provider value={new ApprovalStore()}>{renderTarget(target, context)}</ApprovalStoreContext.Provider>
      </ShellDraftsContext.Provider>
    </ServicesProvider>,
  );
  return { ...view, api, services, context };
}

async function settle(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

const texts = (elements: Iterable<Element>) => [...elements].map((element) => element.textContent ?? "");

describe.each(kinds)("%s", (_, target, session, offers) => {
  test("offers its header controls, menu, row actions and composer, and each does its work", async () => {
    const { container, api, services, context } = show(target, session);
    await settle();
    act(() => FakeWebSocket.sockets.forEach((socket) => (socket.open(), socket.receive({ type: "connection_ack", payload: {} }))));
    await settle(100);
    const header = container.querySelector<HTMLElement>(".shell-conversation__actions")!;
    // Auto read-aloud is one switch for the page's conversations: it may be on already.
    const readAloud = (text: string) => text.replace(/^Auto read-aloud: (on|off)$/, "Auto read-aloud");
    const headerButtons = texts(header.querySelectorAll(":scope > button")).filter((text) => text !== "Details");
    expect(headerButtons.map(readAloud)).toEqual(offers.header.map(readAloud));
    const readAloudBefore = headerButtons.find((text) => text.startsWith("Auto read-aloud"));
    const click = (scope: HTMLElement, name: string) => act(() => within(scope).getByText(name, { selector: "button, [role=menuitem]" }).click());

    // The voice conversation goes last: starting it turns auto read-aloud on.
    for (const name of headerButtons.filter((text) => !text.includes("voice"))) {
      click(header, name);
      await settle();
    }
    if (readAloudBefore) expect(texts(header.querySelectorAll("button"))).toContain(readAloudBefore.endsWith("off") ? "Auto read-aloud: on" : "Auto read-aloud: off");
    if (offers.header.includes("Start voice conversation")) click(header, "Start voice conversation");
    await settle();
    if (offers.header.includes("Start voice conversation")) expect(microphone.asked).toBeGreaterThan(0);
    if (offers.header.includes("Workspace terminal")) expect(context.toggleTerminal).toHaveBeenCalled();
    if (offers.header.includes("Transcript")) expect(texts(header.querySelectorAll("button"))).toContain("Chat");
    // The voice conversation was started by its click; it ends before the rest.
    const end = within(header).queryByText("End voice conversation");
    if (end) act(() => end.click());

    act(() => within(header).getByLabelText("More actions").click());
    const menu = container.querySelector<HTMLElement>("[role=menu]")!;
    const entries = texts(menu.querySelectorAll("[role=menuitem]")).filter((text) => !/logging|Report incident/.test(text));
    expect(entries).toEqual(offers.menu);
    act(() => within(header).getByLabelText("More actions").click());
    for (const name of offers.menu) {
      act(() => within(header).getByLabelText("More actions").click());
      click(container.querySelector<HTMLElement>("[role=menu]")!, name);
    }
    if (offers.menu.includes("Agent settings…")) expect(context.openAgentSettings).toHaveBeenCalledWith("agent-ovra");
    if (offers.menu.includes("Rename")) expect(context.rename).toHaveBeenCalledTimes(1);
    if (offers.menu.includes("Delete")) expect(context.remove).toHaveBeenCalledTimes(1);

    const feed = container.querySelector<HTMLElement>(".shell-feed")!;
    const offered = ALL_ROWS.filter((name) => within(feed).queryAllByText(name, { selector: "button, button *" }).length > 0);
    expect(offered).toEqual(offers.rows);
    if (offers.rows.includes("View work session")) {
      click(feed, "View work session");
      expect(context.openSession).toHaveBeenCalledWith("w-9");
    }
    if (offers.rows.includes("Read aloud")) {
      act(() => within(feed).getAllByText("Read aloud")[0]!.click());
      await settle();
      expect(services.tts.synthesizeStream).toHaveBeenCalled();
    }
    if (offers.rows.includes("Discard response")) {
      click(feed, "Discard response");
      await settle();
      expect(api.deleteMessage).toHaveBeenCalledWith(session, 12);
    }
    act(() => within(feed).getByText("itinerary.md").closest("button")!.click());
    await settle();
    expect(vi.mocked(services.deliverables.downloadDeliverable).mock.calls).toEqual(offers.download ? [["d-1", "itinerary.md"]] : []);
    // The image attachment came through the media loader of the conversation's kind.
    const media = [...api.fetchSessionMedia.mock.calls, ...api.fetchChannelMedia.mock.calls];
    expect(media).toEqual(offers.media ? [[offers.media, "uploads/map.png"]] : []);
    if (offers.rows.includes("Reply")) {
      click(feed, "Reply");
      const strip = container.querySelector<HTMLElement>(".shell-reply-strip")!;
      expect(strip.textContent).toContain("Shall I book it?");
      fireEvent.keyDown(window, { key: "Escape" });
      expect(container.querySelector(".shell-reply-strip")).toBeNull();
      click(feed, "Reply");
      const box = container.querySelector("textarea")!;
      fireEvent.change(box, { target: { value: "Yes, book it." } });
      await act(async () => void fireEvent.keyDown(box, { key: "Enter" }));
      await settle();
      const sent = FakeWebSocket.latest().sent.filter((frame) => frame.type === "send_message").at(-1)!;
      expect(sent.payload).toMatchObject({ prompt: "Yes, book it.", reply_to_message_id: 13 });
      expect(container.querySelector(".shell-reply-strip")).toBeNull();
      // The shell hears of the send and reads its lists again.
      expect(context.onSent).toHaveBeenCalled();
    }

    expect(container.querySelector(".shell-composer__attach") !== null).toBe(offers.files);
  });
});

test.each(kinds)("%s has no view toggle where the server offers no chat view", async (_, target, session) => {
  const { container } = show(target, session, false);
  await settle();
  const header = container.querySelector<HTMLElement>(".shell-conversation__actions")!;
  expect(texts(header.querySelectorAll("button"))).not.toContain("Transcript");
  expect(texts(header.querySelectorAll("button"))).not.toContain("Chat");
});
