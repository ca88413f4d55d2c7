import { describe, expect, test } from "vitest";
import { translate } from "../i18n/translate";
import { barRows } from "./barRows";
import { attachmentSize, orderedFields, shownValue } from "./cardFields";
import { barOutcome, paneOutcome } from "./outcome";
import { cancelFailureNote, sendStateOf } from "./scheduledSend";
import type { ApprovalEntry, ApprovalInboxItem, ApprovalRecord } from "./types";
import { whatsappLine } from "./whatsappLine";

const t = (key: string, values?: Record<string, string | number>) => translate("en", key, values);

describe("a record change's fields", () => {
  test("come in the card's order, the others after, the calendar's id never", () => {
    expect(orderedFields({ zone: 1, calendar_id: "c", location: "x", title: "y", start: "z" })).toEqual(["title", "start", "location", "zone"]);
  });

  test.each([
    ["scope", "this_and_future", { kind: "text", text: "this and every later occurrence" }],
    ["flag", true, { kind: "text", text: "yes" }],
    ["gone", null, { kind: "text", text: "—" }],
    ["list", [], { kind: "text", text: "none" }],
    ["map", {}, { kind: "text", text: "empty" }],
    ["text", '{"a": 1}', { kind: "fields", fields: [{ label: "a", value: { kind: "text", text: "1" } }] }],
    ["deep", { a: { b: { c: { d: 1 } } } }, { kind: "fields" }],
  ])("%s %j", (key, value, expected) => {
    expect(shownValue(key, value, t, "en-GB")).toMatchObject(expected);
  });

  test("anything deeper than three levels is indented JSON", () => {
    const shown = JSON.stringify(shownValue("deep", { a: { b: { c: { d: 1 } } } }, t, "en-GB"));
    expect(shown).toContain('"kind":"json"');
  });

  test.each([
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1024 * 1024 - 1, "1024 KB"],
    [1.5 * 1024 * 1024, "1.5 MB"],
  ])("a file of %i bytes reads %s", (bytes, text) => {
    expect(attachmentSize(bytes)).toBe(text);
  });
});

const item = (id: string, lastActive: string): ApprovalInboxItem => ({ action_id: id, last_active: lastActive, tool_name: "x", description: id });
const SCOPE = '["session","s-1"]';

describe("the inline bar's rows", () => {
  test("waiting ones newest first, then one answered here that left the list, then the hidden ones", () => {
    const entries = new Map<string, ApprovalEntry>([
      ["gone-done", { phase: "done", inline: true, scope: SCOPE, item: item("gone-done", "2026-12-26T11:00:00Z") }],
      ["gone-ready", { phase: "ready", inline: true, scope: SCOPE, item: item("gone-ready", "2026-12-26T12:00:00Z") }],
      ["hidden", { phase: "denied", redacted: true, inline: true, scope: SCOPE }],
      ["elsewhere", { phase: "done", inline: true, scope: '["session","s-2"]', item: item("elsewhere", "2026-12-26T13:00:00Z") }],
      ["dismissed", { phase: "unknown", dismissed: true, item: item("dismissed", "2026-12-26T13:00:00Z") }],
    ]);
    const items = [item("old", "2026-12-26T09:00:00Z"), item("new", "2026-12-26T10:00:00Z"), item("dismissed", "2026-12-26T13:00:00Z")];
    const rows = barRows(items, entries, SCOPE, (id) => entries.get(id) === undefined);
    expect(rows.map((row) => row.id)).toEqual(["gone-done", "new", "old", "hidden"]);
  });
});

const record = (fields: Partial<ApprovalRecord>): ApprovalRecord => ({
  id: "a-1",
  tool_name: "message_send",
  description: "",
  details: {},
  mode: "sync",
  status: "applied",
  ...fields,
});

describe("how a finished approval ended", () => {
  test.each([
    ["the user's approval, applied", { phase: "done", choice: "approve" }, record({}), { kind: "own", key: "approvals.result.applied" }],
    ["the user's rejection", { phase: "done", choice: "reject" }, record({ status: "rejected" }), { kind: "own", key: "approvals.result.rejected" }],
    ["a failure with the server's words", { phase: "failed", detail: "No room" }, record({ status: "pending" }), { kind: "failed", text: "No room" }],
    ["settled on another device", { phase: "done" }, record({ status: "expired" }), { kind: "elsewhere", stateKey: "approvals.state.expired" }],
    ["approved elsewhere, not applied yet", { phase: "recorded" }, record({ status: "approved" }), { kind: "elsewhere", stateKey: null }],
    ["approved from WhatsApp", { phase: "done" }, record({ settled_by: "whatsapp:wa-1" }), { kind: "whatsapp", key: "approvals.result.applied" }],
    ["still pending", { phase: "waiting", choice: "approve" }, record({ status: "pending" }), null],
  ] as [string, ApprovalEntry, ApprovalRecord, unknown][])("in the pane: %s", (_name, entry, card, expected) => {
    const outcome = paneOutcome(entry, card);
    if (expected === null) expect(outcome).toBeNull();
    else expect(outcome).toMatchObject(expected as object);
  });

  test("in the bar, a failure shows the server's words, else the fixed text", () => {
    expect(barOutcome({ phase: "failed", detail: "Calendar refused" }, undefined)).toEqual({ text: "Calendar refused" });
    expect(barOutcome({ phase: "failed" }, undefined)).toEqual({ key: "approvals.settleFailed" });
    expect(barOutcome({ phase: "done" }, record({ status: "stale" }))).toEqual({ key: "approvals.state.stale" });
  });
});

describe("the WhatsApp line", () => {
  const now = new Date(2026, 11, 26, 15, 0);
  const settled = (at: Date, status = "applied") =>
    record({ status, settled_by: "whatsapp:wa-1", settled_at: at.toISOString() });
  test.each([
    ["today", settled(new Date(2026, 11, 26, 9, 5)), /^Approved from WhatsApp \(Front desk\) · 09:05$/],
    ["yesterday", settled(new Date(2026, 11, 25, 21, 30), "rejected"), /^Rejected from WhatsApp \(Front desk\) · yesterday 21:30$/],
    ["earlier", settled(new Date(2026, 10, 3, 8, 0)), /^Approved from WhatsApp \(Front desk\) · 3 Nov 08:00$/],
  ])("%s", (_when, card, pattern) => {
    expect(whatsappLine(card, new Map([["wa-1", "Front desk"]]), now, "en-GB", t)).toMatch(pattern);
  });

  test("names no account for an approval answered here", () => {
    expect(whatsappLine(record({ settled_by: "user-1" }), new Map(), now, "en-GB", t)).toBeNull();
  });
});

describe("a scheduled send", () => {
  test.each([
    [{ state: "pending" }, "pending"],
    [{ state: "sent" }, "sent"],
    [{ state: "cancelled" }, "cancelled"],
    [{ state: "sending" }, "unknown"],
    [null, "unknown"],
  ])("%j reads %s", (reply, state) => {
    expect(sendStateOf(reply)).toBe(state);
  });

  test.each([
    [409, false, "approvals.send.tooLate"],
    [404, false, "approvals.send.notPending"],
    [undefined, true, "approvals.send.cancelUnknown"],
    [500, false, "approvals.send.cancelUnknown"],
  ])("a cancel failing with %s (timed out: %s) notes %s", (status, timedOut, note) => {
    expect(cancelFailureNote(status, timedOut)).toBe(note);
  });
});
