import { isPlainObject } from "../../client/kit/isPlainObject";
import type { ShownIdentity } from "../../client/shell/shellTargets";

// The identity of what the shell shows, the keys of conversations, and what kind of
// conversation a session of the agent is.

/** The identity of the conversation the shell shows, as the shell reports it. */
export type ShellView = ShownIdentity;

/** Where the shell should go: one conversation, or an agent's unified stream. */
export type OpenTarget = { sessionId: string } | { agentId: string };

export type VoiceTo = { kind: "session"; name: string; title: string } | { kind: "unified"; name: string };

export interface EdgeSessionFact {
  key: string;
  sessionId: string;
}

// The one builder of conversation keys: a typo in a prefix would be a silent miss.
export const sessionKey = (sessionId: string) => `session:${sessionId}`;
export const unifiedKey = (agentId: string) => `unified:${agentId}`;

/** The key of the shown view; views that are no conversation are known by their kind. */
export function viewKey(view: ShellView): string {
  if (view.kind === "unified") return unifiedKey(view.agentId);
  if (view.kind === "dm") return sessionKey(view.sessionId);
  return view.kind;
}

const text = (value: unknown) => (typeof value === "string" ? value : value === undefined || value === null ? "" : String(value));

export interface Followed {
  key: string;
  target: OpenTarget;
  voiceTo: VoiceTo;
  edgeSession: EdgeSessionFact;
}

/** The conversation the agent follows, from `edge_session` or a "session.connected" event. */
export function followedOf(session: unknown): Followed | null {
  if (!isPlainObject(session)) return null;
  const sessionId = text(session.session_id);
  const agentId = text(session.agent_id);
  const explicit = session.explicit === true;
  const key = explicit ? sessionKey(sessionId) : unifiedKey(agentId);
  return {
    key,
    target: explicit ? { sessionId } : { agentId },
    voiceTo: explicit
      ? { kind: "session", name: text(session.agent_name), title: text(session.title) }
      : { kind: "unified", name: text(session.agent_name) },
    edgeSession: { key, sessionId },
  };
}

export type ConversationKindName = "work" | "off_record" | "fresh" | "folder" | "apart";

function metadataOf(value: unknown): Record<string, unknown> {
  if (isPlainObject(value)) return value;
  if (typeof value === "string") {
    try {
      const parsed: unknown = JSON.parse(value);
      return isPlainObject(parsed) ? parsed : {};
    } catch {
      return {};
    }
  }
  return {};
}

/** What kind of conversation a session of the agent's list is. */
export function conversationKind(session: Record<string, unknown>): ConversationKindName {
  const kind = session.kind ?? "dm";
  if (kind !== "dm") return "work";
  const metadata = metadataOf(session.metadata);
  const policy = metadata.memory_policy ?? "normal";
  if (policy === "off_record" || (policy === "normal" && metadata.off_record)) return "off_record";
  if (policy === "fresh") return "fresh";
  if (metadata.cwd || metadata.edge_device) return "folder";
  return "apart";
}

/** The ids of the folder conversations among the sessions of a "conversation.list" reply. */
export function folderSessionIds(sessions: readonly Record<string, unknown>[]): Set<string> {
  return new Set(sessions.filter((session) => conversationKind(session) === "folder").map((session) => String(session.id)));
}

/** The sessions of a "conversation.list" reply that count: objects with a string id. */
export function listedSessions(reply: unknown): Record<string, unknown>[] | null {
  if (!isPlainObject(reply) || !reply.ok) return null;
  const sessions = Array.isArray(reply.sessions) ? reply.sessions : [];
  return sessions.filter((session): session is Record<string, unknown> => isPlainObject(session) && typeof session.id === "string");
}
