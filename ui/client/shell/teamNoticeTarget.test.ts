import { expect, test } from "vitest";
import { teamNoticeTarget } from "./teamNoticeTarget";

const channels: Record<string, { id: string; title: string }[] | "fails"> = {
  deck: [{ id: "thread-rota", title: "Rota" }],
  support: "fails",
  ops: [{ id: "thread-order", title: "Order 1042" }],
};

const api = {
  teamChannels: {
    list: async () => ({ channels: Object.keys(channels).map((id) => ({ id })) }),
    threads: async (_team: string, channel: string) => {
      const threads = channels[channel];
      if (threads === "fails" || threads === undefined) throw new Error("unreadable");
      return { threads };
    },
  },
} as unknown as Parameters<typeof teamNoticeTarget>[0];

test.each([
  ["a thread of the channel the notice names", "thread-rota", "deck", { kind: "team_thread", channelId: "deck", threadId: "thread-rota", title: "Rota" }],
  ["a thread found in another channel, past one that cannot be read", "thread-order", null, { kind: "team_thread", channelId: "ops", threadId: "thread-order", title: "Order 1042" }],
  ["a thread the named channel does not have", "thread-order", "deck", { kind: "team_session", sessionId: "thread-order" }],
  ["a session that is no thread", "team-session-lucia", null, { kind: "team_session", sessionId: "team-session-lucia" }],
])("a team notice naming %s", async (_, sessionId, channelId, expected) => {
  expect(await teamNoticeTarget(api, { teamId: "team-crew", sessionId, channelId })).toEqual({ teamId: "team-crew", ...expected });
});
