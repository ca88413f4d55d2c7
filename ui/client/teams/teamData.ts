// The teams screens' records as the server sends them, checked where they enter: a
// missing field gets its empty value, a row without an id is dropped.
import { ApiError } from "../api/errors";
import { isPlainObject } from "../kit/isPlainObject";
import { TEAMS_CHANGED } from "../shell/useShellLists";

const text = (value: unknown): string => (typeof value === "string" ? value : "");
const count = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);

function rows(answer: unknown, member: string): Record<string, unknown>[] {
  const value = isPlainObject(answer) ? answer[member] : undefined;
  return Array.isArray(value) ? value.filter(isPlainObject).filter((row) => typeof row.id === "string" || typeof row.user_id === "string") : [];
}

export interface TeamCard {
  id: string;
  name: string;
  myRole: string;
  ownerUserId: string | null;
  people: number;
  agents: number;
  pendingInvites: number | null;
}

export const teamCards = (answer: unknown): TeamCard[] =>
  rows(answer, "teams").map((row) => ({
    id: text(row.id),
    name: text(row.name),
    myRole: text(row.my_role),
    ownerUserId: typeof row.owner_user_id === "string" ? row.owner_user_id : null,
    people: count(row.people),
    agents: count(row.agents),
    pendingInvites: typeof row.pending_invites === "number" ? row.pending_invites : null,
  }));

export interface TeamMember {
  userId: string;
  name: string;
  displayName: string;
  email: string;
  role: string;
  joinedAt: string;
  manages: { agentId: string; name: string }[];
}

export const managedAgents = (value: unknown): { agentId: string; name: string }[] =>
  (Array.isArray(value) ? value.filter(isPlainObject) : []).filter((entry) => typeof entry.agent_id === "string").map((entry) => ({ agentId: text(entry.agent_id), name: text(entry.name) }));

export const teamMembers = (answer: unknown): TeamMember[] =>
  rows(answer, "members")
    .filter((row) => typeof row.user_id === "string")
    .map((row) => ({
      userId: text(row.user_id),
      name: text(row.name),
      displayName: text(row.display_name),
      email: text(row.email),
      role: text(row.role),
      joinedAt: text(row.joined_at),
      manages: managedAgents(row.manages),
    }));

export interface TeamAgentRow {
  id: string;
  name: string;
  managerUserId: string | null;
}

export const teamAgents = (answer: unknown): TeamAgentRow[] =>
  rows(answer, "agents").map((row) => ({ id: text(row.id), name: text(row.name), managerUserId: typeof row.manager_user_id === "string" ? row.manager_user_id : null }));

export interface TeamInvite {
  id: string;
  kind: "email" | "phone";
  address: string;
  displayName: string;
  status: string;
  createdAt: string;
  expiresAt: string;
  usedAt: string;
  canCopy: boolean;
}

export function teamInvite(row: Record<string, unknown>): TeamInvite {
  return {
    id: text(row.id),
    kind: row.kind === "phone" ? "phone" : "email",
    address: text(row.address),
    displayName: text(row.display_name),
    status: text(row.status),
    createdAt: text(row.created_at),
    expiresAt: text(row.expires_at),
    usedAt: text(row.used_at),
    canCopy: row.can_copy === true,
  };
}

export const teamInvites = (answer: unknown): TeamInvite[] => rows(answer, "invites").map(teamInvite);

/** What creating or resending an invitation answers: the invitation, its link and the ready message. */
export interface InviteShare {
  invite: TeamInvite;
  link: string;
  message: string;
}

export function inviteShare(answer: unknown): InviteShare | null {
  if (!isPlainObject(answer) || !isPlainObject(answer.invite)) return null;
  return { invite: teamInvite(answer.invite), link: text(answer.link), message: text(answer.message) };
}

/** The server's own sentence when the refusal carries one, else the screen's fallback. */
export { refusalDetail as failureText } from "../kit/serverMessage";

export const errorCode = (error: unknown): string => (error instanceof ApiError ? (error.code ?? "") : "");

/** Tells every team list (the rail's, the Teams tab's, an open team's members) to reload. */
export function teamsChanged(): void {
  window.dispatchEvent(new Event(TEAMS_CHANGED));
}
