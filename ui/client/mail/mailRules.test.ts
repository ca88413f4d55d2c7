import { describe, expect, test } from "vitest";
import { translate } from "../i18n/translate";
import type { TranslateValues } from "../i18n/types";
import { auditSentence, type MailAuditEntry } from "./auditSentence";
import { committedSendLimit } from "./sendLimit";

const agents = [{ id: "agent-scout", name: "Scout" }];
const en = (key: string, values?: TranslateValues) => translate("en", key, values);
const entry = (fields: Partial<MailAuditEntry>): MailAuditEntry => ({ id: "1", agent_id: "agent-scout", op: "send", allowed: true, ts: "", ...fields });

describe("a mailbox's activity as sentences", () => {
  test.each([
    [{ op: "list_messages", detail: {} }, "Scout listed messages in INBOX", false],
    [{ op: "get_message", detail: { subject: "A".repeat(45) } }, `Scout read “${"A".repeat(40)}”`, false],
    [{ op: "search", detail: { query: "invoice {to}" } }, "Scout searched for “invoice {to}”", false],
    [{ op: "send", detail: { to: ["a@x.example", "b@x.example"] } }, "Scout sent to a@x.example, b@x.example", false],
    [{ op: "move_message" }, "Scout move_message", false],
    [{ op: "Drop Table" }, "Scout performed an operation", false],
    [{ op: "create_draft", detail: { to: ["a@x.example"], error: "IMAP timeout" } }, "Scout could not draft to a@x.example. Check the email account before trying again.", false],
    [{ op: "send", allowed: false, detail: { to: ["a@x.example"], reason: "no 'send' permission" } }, "Scout could not send to a@x.example because it lacks permission.", true],
    [{ op: "send", allowed: false, detail: { reason: "grant 'draft' missing" } }, "Scout could not send to  because it lacks permission.", true],
    [{ op: "send", allowed: false, detail: { reason: "Daily send limit reached (20/day) for this agent on this account." } }, "Scout could not send to . The daily send limit was reached. Check the limit for this agent.", true],
    [{ op: "send", allowed: false, detail: { reason: "Recipient domain 'evil.example' is not in this grant's allowlist." } }, "Scout could not send to . Check the allowed domains. A recipient’s domain is blocked.", true],
    [{ op: "send", allowed: false, detail: { reason: "No valid recipient address." } }, "Scout could not send to . Check the recipient’s email address.", true],
    [{ op: "get_attachment", allowed: false, detail: { reason: "not account owner" } }, "Scout could not download an attachment. Check that you own this account.", true],
    [{ op: "search", allowed: false, detail: { query: "x", reason: "invalid arguments" } }, "Scout could not search for “x” — invalid arguments.", true],
    [{ op: "search", allowed: false, detail: { query: "x", reason: "no permission, really" } }, "Scout could not search for “x”. Check this account’s permissions and restrictions.", true],
    [{ op: "Drop Table", allowed: false, detail: { reason: "no permission" } }, "Scout could not perform the operation because it lacks permission.", true],
  ])("%o reads %s", (fields, text, refused) => {
    expect(auditSentence(entry(fields), agents, "agent-home", en)).toEqual({ text, refused });
  });

  test.each([
    ["agent-home", "Ovra listed messages in INBOX"],
    ["agent-gone", "agent-gone listed messages in INBOX"],
  ])("the agent %s is named in %s", (agentId, text) => {
    expect(auditSentence(entry({ agent_id: agentId, op: "list_messages" }), agents, "agent-home", en).text).toBe(text);
  });
});

describe("committing a send limit", () => {
  test.each([
    ["0", 20, 1],
    ["900", 20, 500],
    ["abc", 20, 1],
    ["", 20, 1],
    [" 35 ", 20, 35],
    ["12.9", 20, 12],
    ["20", 20, null],
    ["abc", 1, null],
    ["600", 500, null],
  ])("typing %s over %i writes %s", (typed, saved, written) => {
    expect(committedSendLimit(typed, saved)).toBe(written);
  });
});
