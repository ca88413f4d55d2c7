import { isPlainObject } from "../kit/isPlainObject";
import type { ApprovalEntry, ApprovalInboxItem, ApprovalRecord } from "./types";

/** Statuses after which nothing more happens to an approval. */
export const FINAL_STATUSES = new Set(["rejected", "applied", "expired", "withdrawn", "stale", "failed"]);

/** The catalog key of a status's label; any status this client does not know reads "Settled". */
export function statusLabelKey(status: string): string {
  const known: Record<string, string> = {
    pending: "approvals.state.pending",
    approved: "approvals.state.approved",
    applied: "approvals.state.applied",
    rejected: "approvals.state.rejected",
    failed: "approvals.state.failed",
    expired: "approvals.state.expired",
    stale: "approvals.state.stale",
    withdrawn: "approvals.state.withdrawn",
  };
  return Object.hasOwn(known, status) ? known[status]! : "approvals.state.settled";
}

const text = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);

/** An inbox item in the record's shape, before the server has been asked about it. */
export function recordFromInboxItem(item: ApprovalInboxItem): ApprovalRecord {
  return {
    id: item.action_id,
    tool_name: text(item.tool_name) ?? "",
    agent_id: text(item.agent_id),
    description: text(item.description) ?? "",
    details: isPlainObject(item.details) ? item.details : {},
    mode: item.mode === "async" ? "async" : "sync",
    status: "pending",
    created_at: text(item.last_active),
    session_id: text(item.session_id),
  };
}

/** A reply of the server's read as a record, or null when it is not one. */
export function recordFromReply(reply: unknown): ApprovalRecord | null {
  if (!isPlainObject(reply) || typeof reply.id !== "string" || typeof reply.status !== "string") return null;
  return {
    id: reply.id,
    tool_name: text(reply.tool_name) ?? "",
    agent_id: text(reply.agent_id),
    description: text(reply.description) ?? "",
    details: isPlainObject(reply.details) ? reply.details : {},
    mode: reply.mode === "async" ? "async" : "sync",
    status: reply.status,
    created_at: text(reply.created_at),
    session_id: text(reply.session_id),
    settled_by: text(reply.settled_by),
    settled_at: text(reply.settled_at),
  };
}

/**
 * Whether a read may stand for the approval the entry shows. The same id is not
 * enough: a read that names another session, tool or agent is about something
 * else, and a record already recorded as approved cannot go back to pending.
 */
export function readMatches(id: string, entry: ApprovalEntry | undefined, record: ApprovalRecord): boolean {
  if (record.id !== id) return false;
  if (record.status !== "pending" && record.status !== "approved" && !FINAL_STATUSES.has(record.status)) return false;
  const card = entry?.card;
  const session = record.session_id;
  if (session !== undefined) {
    if (entry?.originSession !== undefined && entry.originSession !== session) return false;
    if (card?.session_id !== undefined && card.session_id !== session) return false;
  }
  if (card !== undefined) {
    if (card.tool_name !== record.tool_name) return false;
    if ((card.agent_id ?? null) !== (record.agent_id ?? null)) return false;
  }
  if (record.status === "pending" && entry?.recorded === true) return false;
  return true;
}
