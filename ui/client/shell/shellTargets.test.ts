import { expect, test } from "vitest";
import { identityOf, selectedIdOf, type ShellTarget } from "./shellTargets";

test.each<[ShellTarget, string]>([
  [{ kind: "channel", channelId: "c1", threadId: "t1", title: "" }, "t1"],
  [{ kind: "team_thread", teamId: "T", channelId: "c1", threadId: "t2", title: "" }, "t2"],
  [{ kind: "approval", actionId: "a1", title: "" }, "a1"],
  [{ kind: "unified", agentId: "ag", title: "" }, "unified:ag"],
  [{ kind: "agent_wide", teamId: "T", agentId: "ag", title: "" }, "agent-wide:ag"],
  [{ kind: "team_calendar_request", requestId: "r1", title: "" }, "r1"],
  [{ kind: "dm", sessionId: "s1", agentId: "ag", title: "" }, "s1"],
  [{ kind: "work", sessionId: "w1", title: "" }, "w1"],
  [{ kind: "team_session", teamId: "T", agentId: "ag", sessionId: "s9", counterpartName: "Ana", title: "" }, "s9"],
])("the selected row of a %o target is %s", (target, id) => {
  expect(selectedIdOf(target)).toBe(id);
});

test.each<[ShellTarget | null, ReturnType<typeof identityOf>]>([
  [null, { kind: "none" }],
  [{ kind: "dm", sessionId: "s1", agentId: "a", metadata: { memory_policy: "fresh" }, title: "" }, { kind: "dm", sessionId: "s1", agentId: "a", marked: true }],
  [{ kind: "dm", sessionId: "s1", agentId: "a", metadata: { memory_policy: "normal" }, title: "" }, { kind: "dm", sessionId: "s1", agentId: "a", marked: false }],
  [{ kind: "dm", sessionId: "s1", agentId: "a", title: "" }, { kind: "dm", sessionId: "s1", agentId: "a", marked: null }],
  [{ kind: "approval", actionId: "a1", title: "" }, { kind: "none" }],
])("the host hears of %o as %o", (target, identity) => {
  expect(identityOf(target)).toEqual(identity);
});
