import { expect, test } from "vitest";
import { draftKey } from "./draftKey";

test.each([
  [{ kind: "dm", sessionId: "s1" }, "dm:s1"],
  [{ kind: "unified", agentId: "a1" }, "unified:a1"],
  [{ kind: "agent_dm", sessionId: "s1" }, '["agent","s1"]'],
  [{ kind: "channel", channelId: "c1", threadId: "t1" }, '["channel","c1","t1"]'],
  [{ kind: "work", sessionId: "w1" }, '["work","w1"]'],
  [{ kind: "team", teamId: "T", channelId: "c1", threadId: "t1" }, '["team","T","c1","t1"]'],
] as const)("%o is %s", (scope, key) => {
  expect(draftKey(scope)).toBe(key);
});
