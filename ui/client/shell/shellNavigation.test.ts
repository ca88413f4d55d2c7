import { describe, expect, test } from "vitest";
import type { Agent, Session } from "../api/types";
import { lookedUpTarget, railOutcome, teamAgentsOf, reconnectCandidate, reconnectTab, sessionOpening, type Connection } from "./shellNavigation";

const t = (key: string, values?: Record<string, string | number>) => (values ? `${key}${JSON.stringify(values)}` : key);
const agents = [{ id: "a-ovra", name: "Ovra" }, { id: "a-forge", name: "Forge" }] as Agent[];
const context = { agents, brand: "Ovra", t };

describe("a rail entry", () => {
  const inbox = { kind: "inbox" } as const;
  test("an agent, with unified conversations, opens its conversation and leaves the section as it was", () => {
    const outcome = railOutcome(inbox, { kind: "agent", agentId: "a-forge" }, { ...context, unified: true });
    expect(outcome.section).toEqual(inbox);
    expect(outcome.target).toEqual({ kind: "unified", agentId: "a-forge", title: "Forge", subtitle: "shell.allMessages" });
  });

  test("an agent without unified conversations becomes the section and closes the target", () => {
    expect(railOutcome(inbox, { kind: "agent", agentId: "a-forge" }, { ...context, unified: false })).toEqual({
      section: { kind: "agent", agentId: "a-forge" },
      target: null,
    });
  });

  test("a team agent opens its conversation and becomes the section", () => {
    const chosen = { kind: "team_agent", teamId: "t1", agentId: "a-ovra" } as const;
    expect(railOutcome(inbox, chosen, { ...context, unified: false, teamName: "North" })).toEqual({
      section: chosen,
      target: { kind: "unified", agentId: "a-ovra", teamId: "t1", title: "Ovra", subtitle: 'shell.teamYourMessages{"team":"North"}' },
    });
    expect(railOutcome(inbox, chosen, { ...context, unified: true }).target?.subtitle).toBe("shell.yourMessages");
  });

  test("a team agent that is not one of the person's own is titled by its team's list", () => {
    const chosen = { kind: "team_agent", teamId: "t1", agentId: "a-desk" } as const;
    const teamAgents = teamAgentsOf({ id: "t1", agents: [{ id: "a-desk", name: "Front desk" }, { name: "no id" }] });
    expect(railOutcome(inbox, chosen, { ...context, unified: true, teamAgents }).target?.title).toBe("Front desk");
  });
});

describe("opening a session by id", () => {
  const sessions = [
    { id: "s-plain", agent_id: "a-ovra", memory_policy: "normal", title: "New Session" },
    { id: "s-fresh", agent_id: "a-forge", memory_policy: "fresh", title: "Draft" },
  ] as Session[];

  test("a plain known session opens as its agent's unified conversation, on the message", () => {
    expect(sessionOpening("s-plain", sessions, { ...context, unified: true, focusMessageId: 7 })).toEqual({
      kind: "open",
      target: { kind: "unified", agentId: "a-ovra", title: "Ovra", subtitle: "shell.allMessages", focus: { messageId: 7, sessionId: "s-plain", seq: 1 } },
    });
  });

  test.each([
    ["a marked session opens as itself", "s-fresh", true, 'shell.dm.subtitleMarked{"mark":"shell.memory.fresh"}', undefined],
    ["without unified conversations a plain one opens as itself", "s-plain", false, "shell.dm.subtitle", undefined],
    ["a plain one started apart with + opens as itself", "s-plain", true, "shell.dm.subtitle", new Set(["s-plain"])],
  ])("%s", (_name, id, unified, subtitle, startedApart) => {
    const opening = sessionOpening(id, sessions, { ...context, unified, startedApart });
    expect(opening.kind === "open" && opening.target).toMatchObject({ kind: "dm", sessionId: id, subtitle });
  });

  test("an unknown session is looked up, and then opens by what it is", () => {
    expect(sessionOpening("s-else", sessions, { ...context, unified: true })).toEqual({ kind: "lookup" });
    expect(lookedUpTarget({ id: "th1", channel_id: "c1", title: "Plan" } as Session, t)).toEqual({ kind: "channel", channelId: "c1", threadId: "th1", title: "Plan" });
    expect(lookedUpTarget({ id: "w1", kind: "work", title: "Digest" } as Session, t)).toEqual({ kind: "work", sessionId: "w1", title: "Digest" });
    expect(lookedUpTarget({ id: "d1", agent_id: "a-ovra", title: "New Session" } as Session, t)).toMatchObject({ kind: "dm", sessionId: "d1", title: "shell.session.untitled" });
  });
});

describe("the connection a reconnect notice names", () => {
  const connections: Connection[] = [
    { id: "c-drive", provider: "google", toolkit: "googledrive", address: "ana@example.org", status: "needs_reconnect" },
    { id: "c-cal", provider: "google", toolkit: "googlecalendar", address: "Ana@Example.org", status: "needs_reconnect" },
    { id: "c-mail", provider: "google", toolkit: "gmail", address: "ana@example.org", status: "active" },
    { id: "c-ms", provider: "microsoft", toolkit: "outlook", address: "ana@example.org", status: "needs_reconnect" },
  ];
  test.each([
    ["the best toolkit among those needing it, address without case", { provider: "google", address: "ana@example.org" }, "c-cal"],
    ["parts after the address are ignored", { provider: "google", address: "ana@example.org:extra" }, "c-cal"],
    ["the provider must match", { provider: "microsoft", address: "ana@example.org" }, "c-ms"],
    ["an active connection is no candidate", { connectionId: "c-mail" }, null],
    ["by id", { connectionId: "c-drive" }, "c-drive"],
    ["nobody", { provider: "google", address: "ben@example.org" }, null],
  ])("%s", (_name, match, expected) => {
    expect(reconnectCandidate(connections, match)?.id ?? null).toBe(expected);
  });

  test.each([
    ["gmail", false, "email"],
    ["googlecalendar", false, "calendar"],
    ["outlook", true, "email"],
    ["outlook", false, "calendar"],
    ["googledrive", false, "connected"],
    ["one_drive", false, "connected"],
  ])("%s (outlook mail %s) reconnects on %s", (toolkit, mail, tab) => {
    expect(reconnectTab({ id: "c", toolkit }, mail)).toBe(tab);
  });
});
