import { expect, test } from "vitest";
import { routeNotice, type InboxNotice, type NoticeAction } from "./noticeRouter";

const cases: [string, InboxNotice, NoticeAction][] = [
  [
    "a team notice opens its conversation before it is dismissed",
    { notice_kind: "team_notice", team_id: "t1", session_id: "s1", notice_key: "chat_scheduled_send:a1" },
    { kind: "team_notice", teamId: "t1", sessionId: "s1", dismissAfterOpen: true },
  ],
  [
    "a team notice without a session falls through to the key",
    { notice_kind: "team_notice", team_id: "t1", notice_key: "chat_scheduled_send:a1", thread_title: "" },
    { kind: "scheduled_send", actionId: "a1", title: null },
  ],
  [
    "a scheduled send opens its approval under the thread's title",
    { notice_key: "chat_scheduled_send:a2", thread_title: "Friday post" },
    { kind: "scheduled_send", actionId: "a2", title: "Friday post" },
  ],
  [
    "a calendar request opens the request",
    { notice_key: "team_calendar_request:t1:ag1:r9" },
    { kind: "team_calendar_request", teamId: "t1", agentId: "ag1", requestId: "r9" },
  ],
  [
    "a signer notice is dismissed unless it asks to reconnect",
    { notice_key: "team_calendar_signer:t1:ag1:x:expired" },
    { kind: "team_calendar_signer", teamId: "t1", agentId: "ag1", dismiss: true },
  ],
  [
    "a calendar notice that needs reconnecting stays",
    { notice_key: "team_calendar:t1:ag1:x:needs_reconnect" },
    { kind: "team_calendar", teamId: "t1", agentId: "ag1", dismiss: false },
  ],
  [
    "an unbookable calendar stays too",
    { notice_key: "team_calendar:t1:ag1:x:unbookable" },
    { kind: "team_calendar", teamId: "t1", agentId: "ag1", dismiss: false },
  ],
  [
    "a calendar key with the wrong number of parts is a plain notice",
    { notice_key: "team_calendar:t1:ag1:reconnect", session_id: "s3" },
    { kind: "dismiss", thenOpen: { sessionId: "s3" } },
  ],
  [
    "a reconnect by address names the provider",
    { notice_key: "connection_reconnect:google:me@example.com" },
    { kind: "connection_reconnect", match: { provider: "google", address: "me@example.com" } },
  ],
  [
    "a reconnect by id names the connection",
    { notice_key: "connection_reconnect:c-42" },
    { kind: "connection_reconnect", match: { connectionId: "c-42" } },
  ],
  [
    "a tool server notice opens that server's settings",
    { notice_key: "mcp_auth:github", session_id: "s4" },
    { kind: "dismiss", thenOpen: { settingsToolServer: "github" } },
  ],
  [
    "any other notice is dismissed and its session opens",
    { notice_key: "something_else", session_id: "s5" },
    { kind: "dismiss", thenOpen: { sessionId: "s5" } },
  ],
  ["a notice with nothing to open is only dismissed", { notice_key: null }, { kind: "dismiss", thenOpen: null }],
];

test.each(cases)("%s", (_name, notice, action) => {
  expect(routeNotice(notice)).toEqual(action);
});
