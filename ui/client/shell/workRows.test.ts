import { expect, test } from "vitest";
import type { Message } from "../conversation/types";
import type { FeedRow } from "../feed/types";
import { workTranscriptRows } from "./workRows";

const t = (key: string, values?: Record<string, string | number>) => (values?.name ? `${key}:${values.name}` : key);
const message = (id: number, role: Message["role"], metadata: Record<string, unknown> = {}, author: string | null = null) =>
  ({ id, role, content: `m${id}`, metadata, author_agent_id: author, session_id: "w1", created_at: "" }) as unknown as Message;
const rowOf = (m: Message) => ({ id: m.id, key: String(m.id), self: m.role === "user", author: { id: null, name: "?", avatar: null }, speakable: true, aside: null, boundary: null }) as unknown as FeedRow;
const agents: Record<string, string> = { "agent-ovra": "Ovra", "agent-scout": "Scout" };
const agentById = (id: string) => (agents[id] ? { id, name: agents[id]!, avatar: null } : null);

test.each<[string, Message[], boolean, string[], boolean[]]>([
  [
    "the first row is the assignment of the agent that delegated it",
    [message(1, "user"), message(2, "assistant"), message(3, "user", { source: "steer" }), message(4, "user", { source: "steer", from_agent: "agent-ovra" }), message(5, "user")],
    false,
    ["conversation.author.assignmentFrom:Ovra", "Scout", "conversation.author.you", "Ovra", "conversation.author.system"],
    [false, false, true, false, false],
  ],
  ["with older history the first row held is the system's", [message(7, "user"), message(8, "assistant", {}, "agent-ovra")], true, ["conversation.author.system", "Ovra"], [false, false]],
])("%s", (_case, messages, hasOlder, names, selves) => {
  const rows = workTranscriptRows(messages.map(rowOf), {
    messages,
    hasOlder,
    agentId: "agent-scout",
    delegatedBy: "agent-ovra",
    agentById,
    agent: { id: "agent-scout", name: "Scout", avatar: null },
    t,
  });
  expect(rows.map((row) => row.author.name)).toEqual(names);
  expect(rows.map((row) => row.self)).toEqual(selves);
  expect(rows.some((row) => row.speakable)).toBe(false);
});
