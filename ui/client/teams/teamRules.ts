// The rules the team views share: a conversation's reach, who wrote a thread's row, the
// team notice a message may carry, what the channel dialog changed, and the teams still to
// set up. Pure.
import { ApiError } from "../api/errors";
import type { TranslateFunction } from "../i18n/types";
import { isPlainObject } from "../kit/isPlainObject";

const text = (value: unknown): string => (typeof value === "string" ? value : "");

export interface Reach {
  internal: boolean;
  label: string;
  tag: string;
}

/** Where a team conversation reaches: a channel by its class, a direct one by who is on the other side. */
export function reachOf(conversation: Record<string, unknown>, me: string | null, t: TranslateFunction): Reach {
  const reach = isPlainObject(conversation.reach) ? conversation.reach : conversation;
  const kind = text(reach.kind);
  const counterpart = text(reach.counterpart);
  let internal = true;
  let label = t("shell.fallback.agent");
  if (kind === "space") {
    internal = text(reach.space_class) === "internal";
    label = t(internal ? "conversation.reach.internalChannel" : "conversation.reach.externalChannel");
  } else if (kind === "dm") {
    internal = counterpart.startsWith("human:");
    label =
      me !== null && counterpart === `human:${me}`
        ? t("conversation.reach.yourDms")
        : counterpart.startsWith("contact:")
          ? t("conversation.reach.outsideContact")
          : t("conversation.reach.dms");
  }
  return { internal, label, tag: t(internal ? "shell.reach.internal" : "shell.reach.external") };
}

/** The name shown for the other side of a team agent's conversation. */
export function counterpartName(counterpart: string, me: string | null, t: TranslateFunction): string {
  if (me !== null && counterpart === `human:${me}`) return t("conversation.author.you");
  if (counterpart.startsWith("contact:")) return t("conversation.reach.contact");
  return t("conversation.reach.person");
}

export interface RowAuthor {
  name: string;
  /** Someone outside the team (a customer): never drawn as a teammate. */
  outside: boolean;
  agentId: string | null;
}

/** Who wrote a team thread's row. */
export function threadAuthor(
  message: Record<string, unknown>,
  context: { me: string | null; memberNames: ReadonlyMap<string, string>; agentName: (id: string) => string | null },
  t: TranslateFunction,
): RowAuthor {
  const metadata = isPlainObject(message.metadata) ? message.metadata : {};
  const role = text(message.role);
  if (role === "system" || text(metadata.kind) === "heartbeat" || role === "heartbeat") return { name: t("conversation.author.system"), outside: false, agentId: null };
  const agent = text(message.author_agent_id) || (role === "assistant" ? text(message.agent_id) : "");
  if (agent) return { name: context.agentName(agent) ?? t("shell.fallback.agent"), outside: false, agentId: agent };
  const participant = text(message.participant) || text(message.author);
  if (participant.startsWith("human:")) {
    const user = participant.slice("human:".length);
    if (user === context.me) return { name: t("conversation.author.you"), outside: false, agentId: null };
    return { name: context.memberNames.get(user) ?? t("conversation.author.teammate"), outside: false, agentId: null };
  }
  const sender = text(metadata.sender_name).trim();
  return { name: sender || t("conversation.author.customer"), outside: true, agentId: null };
}

export interface TeamNotice {
  reason: string;
  summary: string;
  urgent: boolean;
  who: string;
  sessionId: string;
  agentId: string;
  teamId: string | null;
  channelId: string | null;
}

export function teamNoticeOf(message: Record<string, unknown>): TeamNotice | null {
  const metadata = isPlainObject(message.metadata) ? message.metadata : {};
  const notice = metadata.team_notice;
  if (!isPlainObject(notice)) return null;
  const sessionId = text(notice.session_id);
  const agentId = text(notice.agent_id);
  if (!sessionId || !agentId) return null;
  const optional = (value: unknown) => (typeof value === "string" && value !== "" ? value : null);
  return {
    reason: text(notice.reason),
    summary: text(notice.summary),
    urgent: notice.urgent === true,
    who: text(notice.who),
    sessionId,
    agentId,
    teamId: optional(notice.team_id),
    channelId: optional(notice.channel_id),
  };
}

export interface ChannelFields {
  name: string;
  description: string;
  members: string[];
}

export function channelFieldsOf(channel: unknown): ChannelFields {
  const value = isPlainObject(channel) ? channel : {};
  return {
    name: text(value.name),
    description: text(value.description),
    members: Array.isArray(value.members) ? value.members.filter((id): id is string => typeof id === "string") : [],
  };
}

const sameSet = (a: readonly string[], b: readonly string[]) => {
  const left = new Set(a);
  const right = new Set(b);
  return left.size === right.size && [...left].every((id) => right.has(id));
};

/** What the dialog changed against the channel it opened: names trimmed, members as sets. */
export function channelChanges(original: ChannelFields, edited: ChannelFields): { name?: string; description?: string; members?: { add: string[]; remove: string[] } } {
  const changes: ReturnType<typeof channelChanges> = {};
  if (edited.name.trim() !== original.name) changes.name = edited.name.trim();
  if (edited.description.trim() !== original.description) changes.description = edited.description.trim();
  if (!sameSet(original.members, edited.members)) {
    changes.members = { add: edited.members.filter((id) => !original.members.includes(id)), remove: original.members.filter((id) => !edited.members.includes(id)) };
  }
  return changes;
}

/**
 * The members to write: this change applied to the channel as it is now. Team channels
 * have no call that adds one member, so a whole list is written; starting from a fresh
 * read keeps whatever someone else changed meanwhile. Null when the fresh list already
 * holds the change.
 */
export function membersAfter(current: readonly string[], change: { add: readonly string[]; remove: readonly string[] }): string[] | null {
  const removed = new Set(change.remove);
  const next = current.filter((id) => !removed.has(id));
  for (const id of change.add) if (!next.includes(id)) next.push(id);
  return sameSet(next, current) && next.length === current.length ? null : next;
}

/** The teams whose agent and channel lists both loaded and are both empty. */
export function emptyTeams(loaded: readonly { id: string; agents: readonly unknown[] | null; channels: readonly unknown[] | null }[]): Set<string> {
  return new Set(loaded.filter((team) => team.agents !== null && team.channels !== null && team.agents.length === 0 && team.channels.length === 0).map((team) => team.id));
}

/** A server's message for the person: its detail without a leading status code, else the fallback. */
export function serverText(error: unknown, fallback: string): string {
  const detail = error instanceof ApiError ? error.detail || error.message : error instanceof Error ? error.message : "";
  const cleaned = (detail ?? "").replace(/^\s*\d{3}\s*[:\-–]?\s*/, "").trim();
  return cleaned || fallback;
}

/** Whether a failed write says an agent it named no longer exists. */
export function agentGone(error: unknown): boolean {
  return error instanceof ApiError && (error.code === "errors.agent_not_found" || error.code === "agents.not_found");
}
