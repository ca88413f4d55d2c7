import { describe, expect, test } from "vitest";
import { translate } from "../i18n/translate";
import type { TranslateValues } from "../i18n/types";
import { gatherRemoval, removalQuestion, runRemoval, type RemovalApi, type RemovalSubject } from "./removalPlan";

const en = (key: string, values?: TranslateValues) => translate("en", key, values);

// Ana's Google sign-in holds mail, a calendar and a files system; a second address and a
// Microsoft sign-in with the same address hang on nothing of hers.
const lists = {
  accounts: [
    { id: "mail-g", provider: "gmail", address: "Ana@Example.org" },
    { id: "mail-other", provider: "gmail", address: "bo@example.org" },
    { id: "mail-imap", provider: "imap", address: "ana@example.org" },
  ],
  connections: [
    { id: "c-mail", provider: "google", address: "ana@example.org" },
    { id: "c-cal", provider: "google", address: "ANA@example.org" },
    { id: "c-ms", provider: "microsoft", address: "ana@example.org" },
  ],
  calendars: [
    { id: "cal-g", connection_id: "c-cal" },
    { id: "cal-ms", connection_id: "c-ms" },
    { id: "cal-dav", connection_id: null },
  ],
  servers: [
    { id: "drive", connection_id: "c-cal" },
    { id: "tracker", connection_id: null },
  ],
};

function recordingApi(unreadable: string[] = [], failing: string[] = []): RemovalApi & { calls: string[] } {
  const calls: string[] = [];
  const read = (name: string, answer: unknown) => async () => {
    if (unreadable.includes(name)) throw new Error("503 Service Unavailable");
    return answer;
  };
  const write = (verb: string) => async (id: string) => {
    calls.push(`${verb} ${id}`);
    if (failing.includes(id)) throw new Error("500");
  };
  return {
    calls,
    listMailAccounts: read("mail", { accounts: lists.accounts }),
    listConnections: read("connections", { connections: lists.connections }),
    listCalendarAccounts: read("calendars", { accounts: lists.calendars }),
    listMcpServers: read("servers", { servers: lists.servers }),
    disconnectMcpServer: write("disconnect"),
    deleteCalendarAccount: write("delete calendar"),
    deleteMailAccount: write("delete mail"),
  };
}

const gmail: RemovalSubject = { label: "ana@example.org", kind: "email", id: "mail-g", provider: "google", address: "ana@example.org" };
const googleCalendar: RemovalSubject = { label: "Google Calendar", kind: "calendar", id: "cal-g", provider: "google", address: "ana@example.org" };

describe("what goes with an account", () => {
  test.each([
    {
      name: "a Gmail mailbox takes its sign-in's calendar and files",
      subject: gmail,
      unreadable: [],
      plan: { mail: ["mail-g"], calendars: ["cal-g"], servers: ["drive"], incomplete: false },
      question: ["It also goes from Calendar and Connected apps.", "Your agents lose its calendar and files now. You can add it again later."],
    },
    {
      name: "a CalDAV account goes alone",
      subject: { label: "cloud.example.net", kind: "calendar", id: "cal-dav" } as RemovalSubject,
      unreadable: [],
      plan: { mail: [], calendars: ["cal-dav"], servers: [], incomplete: false },
      question: ["Your agents lose its calendar now. You can add it again later."],
    },
    {
      name: "a sign-in with nothing else says so",
      subject: { label: "Microsoft 365", kind: "calendar", id: "cal-ms", provider: "microsoft", address: "ana@example.org" } as RemovalSubject,
      unreadable: [],
      plan: { mail: [], calendars: ["cal-ms"], servers: [], incomplete: false },
      question: ["Your agents lose nothing else now. You can add it again later."],
    },
    {
      name: "a list that cannot be read is never taken for nothing else",
      subject: googleCalendar,
      unreadable: ["mail", "servers"],
      plan: { mail: [], calendars: ["cal-g"], servers: [], incomplete: true },
      question: ["Ovra couldn't read everything that uses this sign-in, so your agents may lose more with it. You can add it again later."],
    },
    {
      name: "the account itself is removed even when its own list cannot be read",
      subject: gmail,
      unreadable: ["mail"],
      plan: { mail: ["mail-g"], calendars: ["cal-g"], servers: ["drive"], incomplete: true },
      question: [
        "It also goes from Calendar and Connected apps.",
        "Your agents lose its calendar and files now. You can add it again later.",
        "Ovra couldn't read everything that uses this sign-in, so your agents may lose more with it. You can add it again later.",
      ],
    },
  ])("$name", async ({ subject, unreadable, plan, question }) => {
    const gathered = await gatherRemoval(subject, recordingApi(unreadable));
    expect(gathered).toEqual(plan);
    expect(removalQuestion(subject, gathered, en)).toEqual(question);
  });
});

describe("removing", () => {
  test("a sign-in's systems go first, then its calendars, then its mailboxes", async () => {
    const api = recordingApi();
    await runRemoval(gmail, await gatherRemoval(gmail, api), api, async () => api.calls.push("own delete"));
    expect(api.calls).toEqual(["disconnect drive", "delete calendar cal-g", "delete mail mail-g"]);
  });

  test("a failure stops the removal and is not reported as done", async () => {
    const api = recordingApi([], ["cal-g"]);
    await expect(runRemoval(gmail, await gatherRemoval(gmail, api), api, async () => undefined)).rejects.toThrow();
    expect(api.calls).toEqual(["disconnect drive", "delete calendar cal-g"]);
  });
});
