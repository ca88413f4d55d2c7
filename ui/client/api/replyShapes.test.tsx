import { render } from "@testing-library/react";
import { beforeEach, describe, expect, test } from "vitest";
import { fakeTransport, jsonReply } from "../../testing/fakeTransport";
import type { Message } from "../conversation/types";
import { messageFeed } from "../feed/messageFeed";
import { MessageRow } from "../feed/MessageRow";
import { apiClient } from "./apiClient";
import { setTransport } from "./transport";

let served: unknown = null;
beforeEach(() => setTransport(fakeTransport(() => jsonReply(200, served)).transport));

const good = { id: 2, role: "assistant", content: "The good row.", created_at: "2026-12-26T10:00:00Z" };

/** The messages as the feed draws them: every row rendered, so a row that would throw fails the case. */
function drawn(messages: Message[]): string {
  const rows = messageFeed({
    messages,
    agent: { id: "agent-ovra", name: "Ovra", avatar: null },
    viewMode: "transcript",
    sessionId: "s1",
    affordances: { workSession: true, reply: true, discard: true },
    t: (key) => key,
    language: "en",
    now: Date.parse("2026-12-26T12:00:00Z"),
    agentById: () => null,
  });
  const { container } = render(<>{rows.map((row) => <MessageRow key={row.key} row={row} />)}</>);
  return container.textContent ?? "";
}

describe("malformed replies", () => {
  const pages: [string, unknown, () => Promise<unknown>][] = [
    ["a row with null content", { messages: [{ id: 1, role: "user", content: null, created_at: "2026-12-26T09:00:00Z" }, good] }, () => apiClient.getMessages("s1")],
    ["blocks that are not a list", { messages: [{ id: 1, role: "assistant", content: "x", blocks: { type: "text" } }, good] }, () => apiClient.getMessages("s1")],
    ["a page that starts with null", { messages: [null, 7, "row", { id: "3", role: "user", content: "bad id" }, good] }, () => apiClient.getThreadMessages("c1", "t1")],
    ["a bare list with a row of no role, and null metadata", [{ id: 1, content: "who?" }, { ...good, metadata: null, blocks: [null, { type: "text", content: "The good row." }] }], () => apiClient.getUnifiedDmFeed("a1")],
    ["a page whose messages are not a list", { messages: { 0: good } }, () => apiClient.getMessages("s1")],
  ];
  test.each(pages)("%s draws without throwing, with the good rows shown", async (_, body, read) => {
    served = body;
    const reply = (await read()) as { messages?: Message[] } | Message[];
    const messages = Array.isArray(reply) ? reply : (reply.messages ?? []);
    expect(messages.every((message) => typeof message.content === "string" && (message.blocks === undefined || Array.isArray(message.blocks)))).toBe(true);
    const text = drawn(messages);
    if (body !== null && !Array.isArray(body) && !Array.isArray((body as { messages: unknown }).messages)) expect(messages).toEqual([]);
    else expect(text).toContain("The good row.");
  });

  test("an agent without a name gets an empty one, and one without an id is dropped", async () => {
    served = [{ id: "agent-a" }, { name: "No id" }, null, { id: "agent-b", name: "Scout" }];
    expect((await apiClient.listAgents()).map((agent) => [agent.id, agent.name])).toEqual([
      ["agent-a", ""],
      ["agent-b", "Scout"],
    ]);
  });

  test("a provider without models has an empty list beside the good ones", async () => {
    served = { providers: [{ id: "p1", name: "Local" }, { id: "p2", name: "Cloud", models: ["m1", 3, null] }, { name: "no id" }] };
    expect((await apiClient.listProviders()).providers).toEqual([
      { id: "p1", name: "Local", models: [] },
      { id: "p2", name: "Cloud", models: ["m1"] },
    ]);
  });
});
