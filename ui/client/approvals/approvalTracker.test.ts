import { describe, expect, test } from "vitest";
import { ApprovalStore } from "./ApprovalStore";
import { advanceApproval, type TrackerContext, type TrackerEffect, type TrackerEvent } from "./approvalTracker";
import { trackerView } from "./trackerView";
import type { ApprovalEntry, ApprovalInboxItem, ApprovalRecord } from "./types";

const item: ApprovalInboxItem = {
  action_id: "a-1",
  tool_name: "calendar_update",
  agent_id: "agent-ovra",
  description: "Move the dentist",
  details: {},
  session_id: "s-1",
  last_active: "2026-12-26T10:00:00Z",
};

const record = (fields: Partial<ApprovalRecord> = {}): ApprovalRecord => ({
  id: "a-1",
  tool_name: "calendar_update",
  agent_id: "agent-ovra",
  description: "Move the dentist",
  details: {},
  mode: "sync",
  status: "pending",
  session_id: "s-1",
  ...fields,
});

interface Run {
  entry: ApprovalEntry | undefined;
  effects: TrackerEffect[];
}

/** Feeds the events one after another; `online` may change on the way, as the browser's does. */
function run(start: ApprovalEntry | undefined, events: (TrackerEvent | { online: boolean })[], context: Partial<TrackerContext> = {}): Run {
  let entry = start;
  const effects: TrackerEffect[] = [];
  let online = context.online ?? true;
  let token = 100;
  for (const event of events) {
    if ("online" in event) {
      online = event.online;
      continue;
    }
    token += 1;
    const step = advanceApproval(entry, event, {
      id: "a-1",
      onScreen: true,
      canRead: true,
      paneMode: false,
      scope: '["session","s-1"]',
      item,
      ...context,
      online,
      token,
    });
    entry = step.entry;
    effects.push(...step.effects);
  }
  return { entry, effects };
}

const kinds = (effects: TrackerEffect[]) => effects.map((effect) => effect.type);
const view = (entry: ApprovalEntry | undefined, offline = false) =>
  trackerView(entry, { offline, paneMode: false, canRead: true, item });

/** An entry whose approve is on its way: its decision and attempt are both token 101. */
const sending: ApprovalEntry = { phase: "sending", choice: "approve", decision: 101, attempt: 101, card: record(), item, inline: true };

describe("one decision through a drop", () => {
  test("back online it reads, finds the request still pending, and offers only the same decision again", () => {
    const dropped = run(undefined, [{ type: "settle", choice: "approve" }, { online: false }, { type: "offline" }]);
    expect(dropped.entry?.phase).toBe("unknown");
    expect(view(dropped.entry, true).status?.text).toBe("approvals.lost");

    const back = run(dropped.entry, [
      { type: "settleFailed", decision: 101, choice: "approve", failure: { kind: "network" } },
      { type: "online" },
    ]);
    const [reading] = back.effects;
    expect(reading).toMatchObject({ type: "read", by: "auto" });
    const readToken = reading?.type === "read" ? reading.read : -1;
    const answered = run(back.entry, [{ type: "readReply", read: readToken, by: "auto", reply: record() }]);
    expect(kinds([...dropped.effects, ...back.effects, ...answered.effects])).toEqual(["post", "read"]);
    const shown = view(answered.entry);
    expect(shown.phase).toBe("waiting");
    expect(shown.status).toMatchObject({ text: "approvals.waiting", retry: "approve", hint: { key: "approvals.sameOnly" } });
    expect(shown.decidable).toBe(false);

    const again = run(answered.entry, [{ type: "retry" }, { type: "settle", choice: "reject" }]);
    expect(again.effects).toEqual([{ type: "post", choice: "approve", decision: 101, attempt: 101 }]);
  });

  test("a late answer to the decision still applies after it turned unknown, since it is the server's word on this decision", () => {
    const late = run(sending, [
      { type: "settleTimedOut", attempt: 101 },
      { type: "settleReply", decision: 101, choice: "approve", reply: { settled: "approved" } },
    ]);
    expect(late.entry).toMatchObject({ phase: "done", card: { status: "applied" } });
  });

  test("an answer to a decision the entry no longer holds changes nothing", () => {
    const redacted = run({ ...sending, redacted: true }, [
      { type: "settleReply", decision: 101, choice: "approve", reply: { settled: "approved" } },
    ]);
    expect(redacted.entry?.phase).toBe("sending");
    const other = run(sending, [{ type: "settleReply", decision: 99, choice: "approve", reply: { settled: "approved" } }]);
    expect(other.entry?.phase).toBe("sending");
  });
});

describe("the tracker, phase by what happens", () => {
  const ready: ApprovalEntry = { phase: "ready", card: record(), item };
  const checking: ApprovalEntry = { phase: "checking", read: 7, card: record(), item };
  const waiting: ApprovalEntry = { phase: "waiting", choice: "approve", decision: 5, attempt: 5, card: record(), item };
  const settleFailure = (status: number, detail?: string): TrackerEvent => ({
    type: "settleFailed",
    decision: 101,
    choice: "approve",
    failure: { kind: "http", status, detail },
  });
  const cases: [string, ApprovalEntry | undefined, TrackerEvent, Partial<TrackerContext>, Partial<ApprovalEntry>, string[]][] = [
    ["no entry, approve", undefined, { type: "settle", choice: "approve" }, {}, { phase: "sending", choice: "approve" }, ["post"]],
    ["no entry, approve offline", undefined, { type: "settle", choice: "approve" }, { online: false }, {}, []],
    ["ready, reject", ready, { type: "settle", choice: "reject" }, {}, { phase: "sending", choice: "reject" }, ["post"]],
    ["waiting, a new decision", waiting, { type: "settle", choice: "reject" }, {}, { phase: "waiting", choice: "approve" }, []],
    ["unknown, a retry while the outcome is not known", { ...waiting, phase: "unknown" }, { type: "retry" }, {}, { phase: "unknown", attempt: 5 }, []],
    ["sending, a reply that settled it", sending, { type: "settleReply", decision: 101, choice: "approve", reply: { settled: "approved" } }, {}, { phase: "done" }, ["reload"]],
    ["sending, a reply naming the other outcome", sending, { type: "settleReply", decision: 101, choice: "approve", reply: { settled: "rejected" } }, {}, { phase: "unknown" }, []],
    ["sending, 409", sending, settleFailure(409, "Settled elsewhere"), {}, { phase: "checking", detail: "Settled elsewhere" }, ["read"]],
    ["sending, 422", sending, settleFailure(422, "The calendar refused"), {}, { phase: "failed", detail: "The calendar refused" }, ["reload"]],
    ["sending, 401", sending, settleFailure(401), {}, { phase: "checking", redacted: true, choice: "approve", blocked: true }, ["refilter", "read"]],
    ["sending, 401 offline", sending, settleFailure(401), { online: false }, { phase: "unavailable", redacted: true, choice: "approve" }, ["refilter"]],
    ["sending, 403", sending, settleFailure(403), {}, { phase: "denied", redacted: true, choice: undefined, blocked: false }, ["reload"]],
    ["a retry, 404", { ...sending, attempt: 102 }, settleFailure(404), {}, { phase: "denied", blocked: true }, ["reload"]],
    ["sending, 500", sending, settleFailure(500, "boom"), {}, { phase: "unknown", detail: undefined }, []],
    ["sending, 20 s without an answer", sending, { type: "settleTimedOut", attempt: 101 }, {}, { phase: "unknown" }, []],
    ["sending, a time-out of an earlier attempt", sending, { type: "settleTimedOut", attempt: 99 }, {}, { phase: "sending" }, []],
    ["sending, offline", sending, { type: "offline" }, {}, { phase: "unknown" }, []],
    ["ready, offline", ready, { type: "offline" }, {}, { phase: "offline" }, []],
    ["waiting, offline", waiting, { type: "offline" }, {}, { phase: "waiting" }, []],
    ["unknown, reconnect", { ...waiting, phase: "unknown" }, { type: "reconnected" }, {}, { phase: "checking" }, ["read"]],
    ["dismissed unknown, reconnect", { ...waiting, phase: "unknown", dismissed: true }, { type: "reconnected" }, {}, { phase: "unknown" }, []],
    ["ready, online", ready, { type: "online" }, {}, { phase: "ready" }, []],
    ["recorded, shown again", { ...ready, phase: "recorded", recorded: true }, { type: "shown" }, {}, { phase: "checking" }, ["read"]],
    ["no entry, shown in the pane", undefined, { type: "shown" }, { paneMode: true }, { phase: "checking" }, ["read"]],
    ["no entry, shown in the bar", undefined, { type: "shown" }, {}, {}, []],
    ["checking, shown again after its read's answer was dropped", checking, { type: "shown" }, {}, { phase: "checking", read: 101 }, ["read"]],
    ["sending, a check", sending, { type: "check", by: "user" }, {}, { phase: "sending" }, []],
    ["unknown, a check offline", { ...waiting, phase: "unknown" }, { type: "check", by: "user" }, { online: false }, { phase: "unknown" }, []],
    ["off screen, a check", ready, { type: "check", by: "user" }, { onScreen: false }, { phase: "ready" }, []],
    ["checking, pending with no choice", checking, { type: "readReply", read: 7, by: "user", reply: record() }, {}, { phase: "ready", reviewed: true }, []],
    ["checking, approved", checking, { type: "readReply", read: 7, by: "auto", reply: record({ status: "approved" }) }, {}, { phase: "recorded", recorded: true }, ["reload"]],
    ["checking, expired", checking, { type: "readReply", read: 7, by: "auto", reply: record({ status: "expired" }) }, {}, { phase: "done" }, ["reload"]],
    ["checking, an earlier read's reply", checking, { type: "readReply", read: 6, by: "auto", reply: record({ status: "expired" }) }, {}, { phase: "checking" }, []],
    ["checking, another tool's approval", checking, { type: "readReply", read: 7, by: "auto", reply: record({ tool_name: "message_send" }) }, {}, { phase: "unavailable" }, []],
    ["checking, another session's", checking, { type: "readReply", read: 7, by: "auto", reply: record({ session_id: "s-2" }) }, {}, { phase: "unavailable" }, []],
    ["checking, another agent's", checking, { type: "readReply", read: 7, by: "auto", reply: record({ agent_id: "agent-forge" }) }, {}, { phase: "unavailable" }, []],
    ["checking, a status nobody knows", checking, { type: "readReply", read: 7, by: "auto", reply: record({ status: "thinking" }) }, {}, { phase: "unavailable" }, []],
    ["checking recorded, pending again", { ...checking, recorded: true }, { type: "readReply", read: 7, by: "auto", reply: record() }, {}, { phase: "unavailable" }, []],
    ["redacted checking, a mismatch", { ...checking, redacted: true }, { type: "readReply", read: 7, by: "auto", reply: record({ id: "a-2" }) }, {}, { phase: "denied", redacted: true }, ["reload"]],
    ["redacted checking, pending", { ...checking, redacted: true }, { type: "readReply", read: 7, by: "auto", reply: record() }, {}, { phase: "ready", redacted: false, reviewed: true }, ["reload"]],
    ["checking, an expired sign-in", checking, { type: "readUnauthorized", read: 7, from: "ready" }, {}, { phase: "checking", redacted: true }, ["refilter"]],
    ["checking from unknown, an expired sign-in", checking, { type: "readUnauthorized", read: 7, from: "unknown" }, {}, { phase: "unavailable", redacted: true }, ["refilter"]],
    ["checking, 403", checking, { type: "readFailed", read: 7, failure: { kind: "http", status: 403 } }, {}, { phase: "denied", redacted: true }, ["reload"]],
    ["checking, 404", checking, { type: "readFailed", read: 7, failure: { kind: "http", status: 404 } }, {}, { phase: "denied", redacted: true }, ["reload"]],
    ["checking, the user changed", checking, { type: "readFailed", read: 7, failure: { kind: "sessionChanged" } }, {}, { phase: "unavailable", redacted: true }, ["refilter"]],
    ["checking, 20 s without an answer", checking, { type: "readFailed", read: 7, failure: { kind: "timeout" } }, {}, { phase: "unavailable", redacted: undefined }, []],
    ["redacted checking, offline", { ...checking, redacted: true }, { type: "offline" }, {}, { phase: "unavailable", redacted: true }, []],
  ];

  test.each(cases)("%s", (_name, start, event, context, expected, effects) => {
    const step = run(start, [event], context);
    // Key by key, so that an expected undefined means the field is not set.
    for (const [key, value] of Object.entries(expected)) expect(step.entry?.[key as keyof ApprovalEntry], key).toEqual(value);
    expect(kinds(step.effects)).toEqual(effects);
  });

  test("a read that meets an expired sign-in hides the card at once", () => {
    const hidden = run(ready, [{ type: "check", by: "user" }, { type: "readUnauthorized", read: 101, from: "ready" }]);
    expect(view(hidden.entry).card).toBeUndefined();
    expect(view(hidden.entry).status?.text).toBe("approvals.checking");
  });
});

describe("what the status line says", () => {
  const cases: [string, ApprovalEntry | undefined, boolean, string | null, string | undefined][] = [
    ["nothing yet", undefined, false, null, undefined],
    ["offline with no decision", undefined, true, "approvals.offline", "approvals.checkHint"],
    ["offline after approving", { phase: "unknown", choice: "approve" }, true, "approvals.lost", "approvals.noReplay"],
    ["ready, not asked", { phase: "ready" }, false, null, undefined],
    ["ready after a check", { phase: "ready", reviewed: true }, false, "approvals.ready", undefined],
    ["unknown", { phase: "unknown", choice: "reject", detail: "x" }, false, "approvals.unknown", "approvals.noReplay"],
    ["recorded", { phase: "recorded", recorded: true }, false, "approvals.recorded", "approvals.awaitingApplication"],
    ["redacted", { phase: "unavailable", redacted: true }, false, "approvals.unavailable", undefined],
    ["a read that failed", { phase: "unavailable" }, false, "approvals.failedRead", "approvals.checkHint"],
    ["done", { phase: "done" }, false, null, undefined],
  ];
  test.each(cases)("%s", (_name, entry, offline, text, hint) => {
    const status = view(entry, offline).status;
    expect(status?.text ?? null).toBe(text);
    expect(status?.hint?.key).toBe(hint);
  });
});

describe("the store's inbox", () => {
  const second: ApprovalInboxItem = { ...item, action_id: "a-2" };
  test("a reload while a decision is sending keeps that approval in the list, in front", () => {
    const store = new ApprovalStore();
    store.put("a-1", sending);
    expect(store.inbox([second], [item, second]).map((row) => row.action_id)).toEqual(["a-1", "a-2"]);
  });

  test("a reload drops what is settled here and what was dismissed or never decided", () => {
    const store = new ApprovalStore();
    store.put("a-1", { phase: "done" });
    store.put("a-3", { phase: "unknown", choice: "approve", dismissed: true });
    const third = { ...item, action_id: "a-3" };
    const fourth = { ...item, action_id: "a-4" };
    expect(store.inbox([item, second], [third, fourth]).map((row) => row.action_id)).toEqual(["a-2"]);
  });
});
