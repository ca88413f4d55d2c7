import { describe, expect, test } from "vitest";
import { listFailure, whatsappError } from "./errors";
import { accountStatus, retentionDays, type WhatsAppAccount } from "./status";

describe("a failed WhatsApp call", () => {
  test.each([
    [new TypeError("x"), "account", { key: "whatsapp.error.offline" }],
    [new Error("Failed to fetch"), "account", { key: "whatsapp.error.offline" }],
    [new Error("NetworkError when attempting"), "account", { key: "whatsapp.error.offline" }],
    [new Error("Load failed"), "account", { key: "whatsapp.error.offline" }],
    [new Error("Load failed twice"), "account", { text: "Load failed twice" }],
    [new Error("409: banned"), "account", { key: "whatsapp.error.banned" }],
    [new Error("422:label_required"), "account", { key: "whatsapp.error.label_required" }],
    [new Error("404: not_found"), "account", { key: "whatsapp.error.not_found" }],
    [new Error("404: not_found"), "agents", { key: "whatsapp.error.agent" }],
    [new Error("404: not_found"), "team", { key: "whatsapp.error.team" }],
    [new Error("422: exactly one agent must be the default"), "agents", { key: "whatsapp.error.default" }],
    [new Error("422: an agent can be listed once"), "agents", { key: "whatsapp.error.generic" }],
    [new Error("500: some_new_code"), "account", { key: "whatsapp.error.generic" }],
    [new Error("API error: 500 Internal Server Error"), "account", { key: "whatsapp.error.generic" }],
    [new Error(""), "account", { key: "whatsapp.error.generic" }],
    [new Error("400: The phone said no."), "account", { text: "The phone said no." }],
  ] as const)("%s in the %s context", (error, context, wording) => {
    expect(whatsappError(error, context)).toEqual(wording);
  });

  test.each([
    [new Error("503: unavailable"), "off"],
    [new Error("502: Bad Gateway"), "down"],
    [new Error("500: broker_unavailable"), "down"],
    [new Error("500: broker_error"), "down"],
    [new Error("409: paused"), { key: "whatsapp.error.paused" }],
  ] as const)("listing accounts: %s", (error, outcome) => {
    expect(listFailure(error)).toEqual(outcome);
  });

  test("a 503 inside a sentence is not the service being off", () => {
    expect(listFailure(new Error("422: +1 503 555 0100 is not on WhatsApp"))).not.toBe("off");
  });
});

const account = (fields: Partial<WhatsAppAccount>): WhatsAppAccount => ({
  account_id: "a",
  label: "Line",
  mode: "dedicated",
  status: "open",
  linked_number: "+1",
  owner_verified: true,
  ...fields,
});

describe("an account's status, first match", () => {
  test.each([
    [{ status: "banned", owner_paused: true }, "status.banned", "bad", "remove"],
    [{ status: "duplicate" }, "status.duplicate", "bad", "remove"],
    [{ status: "open", owner_paused: true }, "status.ownerPaused", "off", "resume"],
    [{ status: "closed", owner_paused: true, disabled_paused: true }, "status.ownerPaused", "off", "resume"],
    [{ disabled_paused: true }, "paused", "off", "none"],
    [{ owner_verified: false }, "status.unverified", "warn", "continue"],
    [{ owner_verified: false, mode: "self_chat" }, "connected", "ok", "none"],
    [{}, "connected", "ok", "none"],
    [{ status: "qr" }, "status.reconnecting", "warn", "none"],
    [{ status: "connecting", linked_number: null }, "status.unlinked", "off", "continue"],
    [{ status: "unpaired", linked_number: null }, "status.unlinked", "off", "continue"],
    [{ status: "closed" }, "status.closed", "off", "link"],
    [{ status: "closed", linked_number: null }, "status.unlinked", "off", "continue"],
    [{ status: "logged_out" }, "status.loggedOut", "off", "link"],
    [{ status: "strange" }, "status.unknown", "off", "none"],
  ] as const)("%o", (fields, word, tone, action) => {
    expect(accountStatus(account(fields as Partial<WhatsAppAccount>))).toMatchObject({ word, tone, action });
  });
});

test.each([
  ["7", 7],
  [" 365 ", 365],
  ["6", null],
  ["366", null],
  ["30.5", null],
  ["", null],
  ["1e2", null],
])("keeping messages for %j days", (typed, days) => {
  expect(retentionDays(typed)).toBe(days);
});
