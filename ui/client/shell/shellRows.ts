// What the list pane's rows say, worked out apart from React so each rule tests as a row
// of a table: the kind of an inbox row, an agent's one-line summary, the initials of an
// invitation, the memory mark of a session and the order of the direct section.
import type { Agent, Session } from "../api/types";

export type InboxRowKind = "approval" | "invitation" | "notice" | "conversation";

export function inboxRowKind(row: Readonly<Record<string, unknown>>): InboxRowKind {
  if (typeof row.action_id === "string") return "approval";
  if (typeof row.invitation_id === "string") return "invitation";
  if (typeof row.notice_id === "string" || typeof row.notice_key === "string") return "notice";
  return "conversation";
}

/** The inbox in the order it is read: approvals, invitations, notices, then conversations. */
export function orderInbox<T extends Readonly<Record<string, unknown>>>(rows: readonly T[]): T[] {
  const rank: Record<InboxRowKind, number> = { approval: 0, invitation: 1, notice: 2, conversation: 3 };
  return rows
    .map((row, index) => ({ row, index }))
    .sort((a, b) => rank[inboxRowKind(a.row)] - rank[inboxRowKind(b.row)] || a.index - b.index)
    .map(({ row }) => row);
}

export const SUMMARY_LIMIT = 120;

/** Cut at `limit` characters (whole code points), with "…" when anything was left out. */
export function clip(text: string, limit = SUMMARY_LIMIT): string {
  const points = [...text];
  return points.length <= limit ? text : points.slice(0, limit - 1).join("").trimEnd() + "…";
}

/** An agent row's line: its description, else the first sentence of its purpose. */
export function agentSummary(agent: Readonly<Record<string, unknown>>): string {
  const description = typeof agent.description === "string" ? agent.description.trim() : "";
  if (description) return clip(description);
  const purpose = typeof agent.purpose === "string" ? agent.purpose.trim() : "";
  const sentence = /^[\s\S]*?[.!?](?=\s|$)/.exec(purpose)?.[0] ?? purpose;
  return clip(sentence.trim());
}

/** The first letters of the first and last words, in capitals; "?" when there are none. */
export function initials(...names: (string | null | undefined)[]): string {
  for (const name of names) {
    const words = (name ?? "").trim().split(/\s+/).filter(Boolean);
    if (words.length === 0) continue;
    const first = [...words[0]!][0]!;
    const last = words.length > 1 ? [...words[words.length - 1]!][0]! : "";
    return (first + last).toUpperCase();
  }
  return "?";
}

export type MemoryMark = "off_record" | "fresh" | null;

/** How a session stands apart from the agent's memory; null for a plain conversation. */
export function memoryMark(session: Readonly<Record<string, unknown>>): MemoryMark {
  const metadata = session.metadata && typeof session.metadata === "object" ? (session.metadata as Record<string, unknown>) : {};
  const policy = session.memory_policy ?? metadata.memory_policy ?? "normal";
  if (policy === "fresh") return "fresh";
  if (policy !== "normal") return "off_record";
  return session.off_record === true || metadata.off_record === true ? "off_record" : null;
}

const activity = (session: Session) => (typeof session.last_active === "string" ? session.last_active : "");

export type DirectEntry = { kind: "unified"; agent: Agent; lastActive: string } | { kind: "session"; session: Session };

const NONE_APART: ReadonlySet<string> = new Set();

/**
 * The direct section: with unified conversations, one row per agent standing for all its
 * plain sessions (the most recently active first, agents without any last), then the
 * sessions kept apart (a memory mark, or started on their own with "+" in this sign-in);
 * without them, every session, newest first.
 */
export function directEntries(
  agents: readonly Agent[],
  sessions: readonly Session[],
  unified: boolean,
  startedApart: ReadonlySet<string> = NONE_APART,
): DirectEntry[] {
  const newestFirst = [...sessions].sort((a, b) => activity(b).localeCompare(activity(a)));
  if (!unified) return newestFirst.map((session) => ({ kind: "session", session }));
  const apart = (session: Session) => memoryMark(session) !== null || startedApart.has(session.id);
  const latest = new Map<string, string>();
  for (const session of newestFirst) {
    if (apart(session) || !session.agent_id) continue;
    if (!latest.has(session.agent_id)) latest.set(session.agent_id, activity(session));
  }
  const agentRows: DirectEntry[] = agents
    .map((agent, index) => ({ agent, index, lastActive: latest.get(agent.id) ?? "" }))
    .sort((a, b) => b.lastActive.localeCompare(a.lastActive) || a.index - b.index)
    .map(({ agent, lastActive }) => ({ kind: "unified", agent, lastActive }));
  const marked: DirectEntry[] = newestFirst.filter(apart).map((session) => ({ kind: "session", session }));
  return [...agentRows, ...marked];
}

/** The default agent's id, else the first agent's, else none. */
export function defaultAgentId(agents: readonly Readonly<Record<string, unknown>>[]): string | null {
  const id = defaultFirst(agents)[0]?.id;
  return typeof id === "string" && id !== "" ? id : null;
}

/** The agents with the default one first, the rest in their own order. */
export function defaultFirst<T extends Readonly<Record<string, unknown>>>(agents: readonly T[]): T[] {
  return [...agents.filter((agent) => agent.is_default === true), ...agents.filter((agent) => agent.is_default !== true)];
}
