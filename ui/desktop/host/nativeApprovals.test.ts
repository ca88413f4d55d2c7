import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { translateDesktopIn } from "../i18n/translateDesktop";
import { approvalItem, NativeApprovals } from "./nativeApprovals";
import { NEW_FOLDER_CHECKS, runNewFolderFlow, type NewFolderCommands } from "./newFolderFlow";

const t = (key: string, values?: Record<string, string | number>) => translateDesktopIn("en", key, values);
const request = (id: string, extra: Record<string, unknown> = {}) => ({ id, summary: `do ${id}`, ...extra });
const approval = (id: string, extra?: Record<string, unknown>) => ({ event: "approval", request: request(id, extra) });
const resolved = (id: string, expired = false) => ({ event: "approval.resolved", request_id: id, expired });

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

function store(answer: (id: string) => Promise<unknown> = async () => ({ ok: true })) {
  const approvals = new NativeApprovals({ approvalAnswer: (id) => answer(id) }, t);
  const ids = () => approvals.snapshot().map((entry) => entry.request.id);
  return { approvals, ids };
}

describe("native approvals", () => {
  test("an id resolved before the first load is never shown; the load goes in front of newer events", () => {
    const { approvals, ids } = store();
    approvals.onEvent(approval("late"));
    approvals.onEvent(resolved("gone"));
    approvals.onLoaded([request("gone"), request("first"), request("late"), { id: "" }, "junk"]);
    expect(ids()).toEqual(["first", "late"]);
  });

  test("the 65th resolved id pushes out the first, which an event may then bring back", () => {
    const { approvals, ids } = store();
    approvals.onLoaded([]);
    for (let n = 1; n <= 64; n += 1) approvals.onEvent(resolved(`r${n}`));
    approvals.onEvent(approval("r1"));
    expect(ids()).toEqual([]);
    approvals.onEvent(resolved("r65"));
    approvals.onEvent(approval("r1"));
    approvals.onEvent(approval("r2"));
    expect(ids()).toEqual(["r1"]);
  });

  test("a disconnection empties the list and the first load is never merged after it", () => {
    const { approvals, ids } = store();
    approvals.onEvent(approval("a"));
    approvals.onConnection(false);
    approvals.onLoaded([request("b")]);
    expect(ids()).toEqual([]);
    approvals.onEvent(approval("c"));
    expect(ids()).toEqual(["c"]);
  });

  const answered: [string, unknown, unknown, string[], string | null][] = [
    ["a success", { ok: true }, { ok: true }, [], null],
    ["a declined question", { ok: true, cancelled: true }, { ok: false }, ["q"], null],
    ["a stale approval", { ok: true, stale: true }, { ok: false, error: "That question was already answered elsewhere, or had expired." }, [], null],
    ["a refusal with its text", { ok: false, error: "No agent." }, { ok: false, error: "No agent." }, ["q"], "No agent."],
    ["a refusal without text", { ok: false }, { ok: false, error: "Your answer didn't reach Ovra on this computer." }, ["q"],
      "Your answer didn't reach Ovra on this computer."],
    ["a call that fails", new Error("gone"), { ok: false, error: "Your answer couldn't be sent." }, ["q"], "Your answer couldn't be sent."],
  ];
  test.each(answered)("the answer read in order: %s", async (_name, reply, result, left, error) => {
    const { approvals, ids } = store(async () => {
      if (reply instanceof Error) throw reply;
      return reply;
    });
    approvals.onLoaded([request("q")]);
    expect(await approvals.answer("q", "allow")).toEqual(result);
    expect(ids()).toEqual(left);
    expect(approvals.snapshot()[0]?.error ?? null).toBe(error);
  });

  test("an expiry while the answer is on its way reads as too late", async () => {
    const { approvals, ids } = store(() => new Promise((resolve) => setTimeout(() => resolve({ ok: true }), 1_000)));
    approvals.onLoaded([request("q"), request("p")]);
    const answer = approvals.answer("q", "always");
    expect(approvals.snapshot()[0]!.busy).toBe(true);
    await vi.advanceTimersByTimeAsync(500);
    approvals.onEvent(resolved("q", true));
    await vi.advanceTimersByTimeAsync(500);
    expect(await answer).toEqual({ ok: false, error: "Your answer came too late: the question had expired, so it was denied." });
    expect(ids()).toEqual(["p"]);
    // The expiry belonged to that answer only.
    const next = approvals.answer("p", "deny");
    await vi.advanceTimersByTimeAsync(1_000);
    expect(await next).toEqual({ ok: true });
  });

  test("the choice decides allow and remember", async () => {
    const sent: unknown[] = [];
    const approvals = new NativeApprovals({ approvalAnswer: async (...args) => (sent.push(args), { ok: true }) }, t);
    approvals.onLoaded([request("a"), request("b"), request("c"), request("d")]);
    await approvals.answer("a", "deny");
    await approvals.answer("b", "allow");
    await approvals.answer("c", "always");
    // A choice that is none of the three is refused, and nothing goes to the window.
    expect((await approvals.answer("d", "Allow")).ok).toBe(false);
    expect((await approvals.answer("d", "toString")).ok).toBe(false);
    expect(sent).toEqual([["a", false, false], ["b", true, false], ["c", true, true]]);
  });

  test.each([
    [{ id: "a", conversation: "s1", agent: "Ada", summary: "  Read mail ", detail: "inbox", always_ask: true },
      { sessionId: "s1", agentName: "Ada", summary: "Read mail", detail: "inbox", canAlways: false }],
    [{ id: "a", action: " run ls ", always_ask: "yes" },
      { sessionId: null, agentName: "An agent", summary: "run ls", detail: undefined, canAlways: true }],
    [{ id: "a", summary: " ", action: 3, always_ask: 1 },
      { sessionId: null, agentName: "An agent", summary: "Do something on this computer", detail: undefined, canAlways: true }],
  ])("an item as the shell shows it (%#)", (raw, expected) => {
    const item = approvalItem({ request: raw, busy: false, error: null }, t);
    expect({ sessionId: item.sessionId, agentName: item.agentName, summary: item.summary, detail: item.detail, canAlways: item.canAlways })
      .toEqual(expected);
    expect(item.tag).toBe("This computer");
  });
});

describe("the new-folder flow", () => {
  function commands(followed: () => unknown, open: unknown = { ok: true }) {
    const calls: string[] = [];
    const fake: NewFolderCommands = {
      edgeSession: async () => (calls.push("edge_session"), followed()),
      edgeCall: async (op) => (calls.push(op), open),
      folderPick: async () => (calls.push("folder_pick"), { ok: true }),
    };
    return { fake, calls };
  }

  test("for the agent already followed the chooser opens at once", async () => {
    const { fake, calls } = commands(() => ({ agent_id: "ag" }));
    expect(await runNewFolderFlow("ag", fake, t)).toBeNull();
    expect(calls).toEqual(["edge_session", "folder_pick"]);
  });

  test("30 checks without the agent moving end the flow without a chooser", async () => {
    const { fake, calls } = commands(() => ({ agent_id: "other" }));
    const flow = runNewFolderFlow("ag", fake, t);
    await vi.advanceTimersByTimeAsync(100 * (NEW_FOLDER_CHECKS - 1) - 1);
    expect(calls.filter((call) => call === "edge_session")).toHaveLength(NEW_FOLDER_CHECKS);
    await vi.advanceTimersByTimeAsync(1);
    expect(await flow).toBe("The conversation didn't switch to that agent in time. Try again.");
    expect(calls.filter((call) => call === "edge_session")).toHaveLength(1 + NEW_FOLDER_CHECKS);
    expect(calls).not.toContain("folder_pick");
  });

  test("the agent moving on the last check still opens the chooser", async () => {
    let checks = 0;
    const { fake, calls } = commands(() => (checks++ >= NEW_FOLDER_CHECKS ? { agent_id: "ag" } : { agent_id: "x" }));
    const flow = runNewFolderFlow("ag", fake, t);
    await vi.advanceTimersByTimeAsync(100 * NEW_FOLDER_CHECKS);
    expect(await flow).toBeNull();
    expect(calls.at(-1)).toBe("folder_pick");
  });

  test.each([
    [{ ok: false, error: "No such agent." }, "No such agent."],
    [{ ok: false }, "That agent couldn't be opened."],
  ])("a refused open stops the flow: %j", async (reply, notice) => {
    const { fake, calls } = commands(() => null, reply);
    expect(await runNewFolderFlow("ag", fake, t)).toBe(notice);
    expect(calls).toEqual(["edge_session", "conversation.open"]);
  });
});
