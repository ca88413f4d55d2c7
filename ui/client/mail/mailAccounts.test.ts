import { describe, expect, test } from "vitest";
import { ApiError } from "../api/errors";
import { translate } from "../i18n/translate";
import { mailSteps } from "./MailAddFlow";
import { errorWords, readMailAccounts, sentMailGrants, testProblem, toggledMailGrants, type MailAccount } from "./mailAccounts";

const en = (key: string) => translate("en", key);

describe("a mailbox sign-in's steps", () => {
  test.each([
    ["google", { calendar: ["google"], files: ["google"] }, ["gmail Email", "googlecalendar Calendar (optional)", "googledrive Files (optional)"]],
    ["google", { calendar: [], files: [] }, ["gmail Email"]],
    ["microsoft", { calendar: ["microsoft"], files: [] }, ["outlook Email and calendar"]],
    ["microsoft", { calendar: ["google"], files: ["microsoft"] }, ["outlook Email", "one_drive Files (optional)"]],
  ] as const)("%s offering %o", (provider, offered, steps) => {
    const shown = mailSteps(provider, { signIn: true, calendar: offered.calendar, files: offered.files }, en);
    expect(shown.map((step) => `${step.toolkit} ${step.label}${step.optional ? " (optional)" : ""}`)).toEqual(steps);
  });
});

const [gmail, imap] = readMailAccounts({
  accounts: [
    { id: "g", address: "ana@example.org", provider: "gmail", grants: { scout: { perms: ["read", "bogus"], send_limit_per_day: 20 } } },
    { id: "i", address: "ana@studio.example.net", provider: "imap", imap_host: "imap.studio.example.net", grants: {} },
    { address: "no id" },
  ],
}) as [MailAccount, MailAccount];

describe("a mailbox's test", () => {
  test.each([
    [gmail, { api: { ok: true } }, null],
    [gmail, { api: { ok: false }, needs_reconnect: true }, "needs reconnecting"],
    [imap, { imap: { ok: true }, smtp: { ok: true } }, null],
    [imap, { imap: { ok: true }, smtp: { ok: false, error: "Authentication failed" } }, "Authentication failed"],
    [imap, { imap: { ok: false, error: "Login failed" }, smtp: { ok: false, error: "Refused" }, error: null }, "Login failed"],
    [imap, { api: { ok: true } }, ""],
  ])("%#", (account, answer, problem) => {
    expect(testProblem(account, answer, "needs reconnecting")).toBe(problem);
  });
});

test("ticking gives a missing agent a new entry, and only entries that allow something are sent", () => {
  const ticked = toggledMailGrants(gmail.grants, "forge", "send", true);
  expect(ticked.forge).toEqual({ perms: ["send"], send_limit_per_day: 20, allowed_recipient_domains: [] });
  const unticked = toggledMailGrants(ticked, "scout", "read", false);
  expect(Object.keys(sentMailGrants(unticked))).toEqual(["forge"]);
});

test.each([
  [new ApiError("422: Enter a full email address.", 422, undefined, "Enter a full email address."), "Enter a full email address."],
  [new Error("500: disk full"), "disk full"],
  [new Error("API error: 502 Bad Gateway"), "Bad Gateway"],
  [new Error("offline"), "offline"],
])("an error's own words: %s", (error, words) => {
  expect(errorWords(error)).toBe(words);
});
