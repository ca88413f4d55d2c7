import { describe, expect, test } from "vitest";
import { ApiError } from "../api/errors";
import { translateEn } from "../i18n/translate";
import { channelChanges, emptyTeams, membersAfter, reachOf, serverText, teamNoticeOf, threadAuthor } from "./teamRules";

const t = translateEn;

test.each([
  ["an internal channel", { kind: "space", space_class: "internal" }, ["Internal channel", true]],
  ["a WhatsApp channel", { kind: "space", space_class: "whatsapp" }, ["External channel", false]],
  ["the person's own messages", { kind: "dm", counterpart: "human:me" }, ["Your direct messages", true]],
  ["a teammate's messages", { kind: "dm", counterpart: "human:u2" }, ["Direct messages", true]],
  ["a contact", { kind: "dm", counterpart: "contact:c1" }, ["Outside contact", false]],
  ["something else", { kind: "job" }, ["Agent", true]],
])("the reach of %s", (_name, reach, [label, internal]) => {
  const found = reachOf({ reach }, "me", t);
  expect([found.label, found.internal]).toEqual([label, internal]);
});

describe("who wrote a team thread's row", () => {
  const context = { me: "me", memberNames: new Map([["u2", "Marta"]]), agentName: (id: string) => (id === "scout" ? "Scout" : null) };
  test.each([
    ["a system note", { role: "system" }, "System", false],
    ["a check-in", { role: "user", metadata: { kind: "heartbeat" } }, "System", false],
    ["an agent", { role: "assistant", author_agent_id: "scout" }, "Scout", false],
    ["the person", { role: "user", participant: "human:me" }, "You", false],
    ["a teammate", { role: "user", participant: "human:u2" }, "Marta", false],
    ["a teammate not among the members", { role: "user", participant: "human:u9" }, "Teammate", false],
    ["an outside author", { role: "user", metadata: { sender_name: " Lucía " } }, "Lucía", true],
    ["an outside author calling themselves a teammate", { role: "user", participant: "contact:1", metadata: { sender_name: "Marta" } }, "Marta", true],
    ["someone unnamed", { role: "user" }, "Customer", true],
  ])("%s", (_name, message, name, outside) => {
    const author = threadAuthor(message, context, t);
    expect([author.name, author.outside]).toEqual([name, outside]);
  });
});

test("a team notice needs both its session and its agent, and is urgent only when exactly true", () => {
  expect(teamNoticeOf({ metadata: { team_notice: { session_id: "s" } } })).toBeNull();
  expect(teamNoticeOf({ metadata: { team_notice: { session_id: "s", agent_id: "a", urgent: "yes", channel_id: "" } } })).toMatchObject({ urgent: false, channelId: null });
  expect(teamNoticeOf({ metadata: { team_notice: { session_id: "s", agent_id: "a", urgent: true } } })!.urgent).toBe(true);
});

describe("the channel dialog's changes", () => {
  const original = { name: "deck", description: "", members: ["a", "b"] };
  test.each([
    ["nothing", { ...original }, {}],
    ["only the members reordered", { ...original, members: ["b", "a"] }, {}],
    ["the name with spaces", { ...original, name: " deck2 " }, { name: "deck2" }],
    ["a member swapped", { ...original, members: ["b", "c"] }, { members: { add: ["c"], remove: ["a"] } }],
  ])("%s", (_name, edited, expected) => {
    expect(channelChanges(original, edited)).toEqual(expected);
  });

  test("a member change lands on the channel as it is now, keeping what someone else changed", () => {
    expect(membersAfter(["a", "b", "x"], { add: ["c"], remove: ["a"] })).toEqual(["b", "x", "c"]);
    expect(membersAfter(["b", "c"], { add: ["c"], remove: ["a"] })).toBeNull();
  });
});

test("only teams whose agents and channels both loaded empty are still to set up", () => {
  const teams = [
    { id: "empty", agents: [], channels: [] },
    { id: "agents", agents: [{}], channels: [] },
    { id: "unknown", agents: null, channels: [] },
  ];
  expect([...emptyTeams(teams)]).toEqual(["empty"]);
});

test("a server's text loses its leading status code", () => {
  expect(serverText(new ApiError("x", 422, undefined, "422: Topic taken"), "fallback")).toBe("Topic taken");
  expect(serverText(new ApiError("", 500), "fallback")).toBe("fallback");
});
