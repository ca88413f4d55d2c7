// Making teams, their members, agents and managers, and the invitations of a team, for the
// demo account's teams (kept with the rest of the teams' state in teams.ts).
import { HttpFailure, objectBody, ok, type Reply } from "../http";
import type { Call, Handler } from "../rest";
import { digitsOf, samePhone } from "../../../client/teams/invitePhones";
import { personById } from "./people";
import { agentOf, requiredText, stateOf, teamOf, type Team, type TeamInvite } from "./teams";

/** A team holds at most this many invitations waiting for an answer. */
export const PENDING_LIMIT = 20;
const INVITE_DAYS = 7;
const DAY_MS = 24 * 60 * 60_000;

const me = (call: Call) => call.store.data.user;
const isAdministrator = (call: Call) => (me(call) as { role?: unknown }).role === "admin";

function mayInvite(call: Call, team: Team): boolean {
  return team.owner_user_id === me(call).id || (team.owner_user_id === null && isAdministrator(call));
}

function ownerOrAdministrator(call: Call, team: Team): void {
  if (team.owner_user_id !== me(call).id && !isAdministrator(call)) throw new HttpFailure(403, "Only the team's owner can do that");
}

function newTeam(call: Call, name: string, owned: boolean): Team {
  const state = stateOf(call);
  const user = me(call);
  const now = new Date().toISOString();
  const team: Team = {
    id: `team-new-${state.nextId++}`,
    name,
    my_role: owned ? "owner" : "admin",
    owner_user_id: owned ? user.id : null,
    members: owned ? [{ user_id: user.id, name: user.display_name, display_name: user.display_name, email: user.email, role: "owner", joined_at: now, manages: [] }] : [],
    agents: [],
    channels: [],
    conversations: [],
    topics: {},
    invites: [],
  };
  state.teams.push(team);
  return team;
}

function memberOf(team: Team, userId: string) {
  return team.members.find((member) => member.user_id === userId);
}

/** Keeps each member's "manages" in step with the agents' managers. */
function recountManaged(team: Team): void {
  for (const member of team.members) {
    member.manages = team.agents.filter((agent) => agent.manager_user_id === member.user_id).map((agent) => ({ agent_id: agent.id, name: agent.name }));
  }
}

const inviteRecord = ({ token: _token, ...invite }: TeamInvite) => invite;

function inviteLink(call: Call, invite: TeamInvite): string {
  return `${call.headers.origin ?? "https://ovra.example.com"}/join/${invite.id}-${invite.token}`;
}

function inviteMessage(call: Call, team: Team, invite: TeamInvite): string {
  const greeting = invite.display_name ? `Hi ${invite.display_name},` : "Hi,";
  return `${greeting}\n${me(call).display_name} invited you to join ${team.name} on Ovra.\nOpen this link to join: ${inviteLink(call, invite)}`;
}

function created(call: Call, team: Team, invite: TeamInvite): Reply {
  return { status: 201, body: { invite: inviteRecord(invite), link: inviteLink(call, invite), message: inviteMessage(call, team, invite) } };
}

function inviteOf(call: Call, team: Team): TeamInvite {
  const invite = team.invites.find((candidate) => candidate.id === call.params.invite);
  if (!invite) throw new HttpFailure(404, "No such invitation");
  return invite;
}

const pendingCount = (team: Team) => team.invites.filter((invite) => invite.status === "pending").length;

export const teamAdminHandlers: Record<string, Handler> = {
  "teams.create": (call) => {
    const team = newTeam(call, requiredText(objectBody(call), "name"), true);
    return { status: 201, body: { id: team.id, name: team.name } };
  },
  createTeam: (call) => {
    if (!isAdministrator(call)) throw new HttpFailure(403, "Admins only");
    const team = newTeam(call, requiredText(objectBody(call), "name"), false);
    return { status: 201, body: { id: team.id, name: team.name } };
  },
  addTeamMember: (call) => {
    if (!isAdministrator(call)) throw new HttpFailure(403, "Admins only");
    const team = teamOf(call);
    const userId = requiredText(objectBody(call), "user_id");
    const person = personById(call.store, userId);
    if (!person) throw new HttpFailure(404, "No such person");
    if (memberOf(team, userId)) throw new HttpFailure(409, "Already a member of this team");
    team.members.push({ user_id: person.id, name: person.display_name, display_name: person.display_name, email: person.email, role: "member", joined_at: new Date().toISOString(), manages: [] });
    return { status: 201, body: { added: userId } };
  },
  "teams.remove": (call) => {
    const team = teamOf(call);
    ownerOrAdministrator(call, team);
    const removed = memberOf(team, call.params.user!);
    if (!removed) throw new HttpFailure(404, "Not a member of this team");
    if (removed.role === "owner") throw new HttpFailure(409, "The owner can't be removed");
    const given = objectBody(call).new_manager_for ?? {};
    if (typeof given !== "object" || given === null || Array.isArray(given)) throw new HttpFailure(422, "new_manager_for must map agent ids to user ids");
    const choices = given as Record<string, unknown>;
    const managed = team.agents.filter((agent) => agent.manager_user_id === removed.user_id);
    const unplaced = managed.filter((agent) => {
      const chosen = choices[agent.id];
      return typeof chosen !== "string" || chosen === removed.user_id || !memberOf(team, chosen);
    });
    if (unplaced.length > 0) {
      return {
        status: 409,
        body: { detail: "Pick who manages their agents first", code: "teams.needs_manager", needs_manager: unplaced.map((agent) => ({ agent_id: agent.id, name: agent.name })) },
      };
    }
    for (const agent of managed) agent.manager_user_id = choices[agent.id] as string;
    team.members = team.members.filter((member) => member !== removed);
    recountManaged(team);
    return ok({ removed: removed.user_id });
  },
  createTeamAgent: (call) => {
    const team = teamOf(call);
    ownerOrAdministrator(call, team);
    const body = objectBody(call);
    const name = requiredText(body, "name");
    const manager = requiredText(body, "manager_user_id");
    if (!memberOf(team, manager)) throw new HttpFailure(422, "The manager must be a member of the team");
    const agent = { id: `team-agent-new-${stateOf(call).nextId++}`, name, manager_user_id: manager };
    team.agents.push(agent);
    recountManaged(team);
    return { status: 201, body: { ...agent } };
  },
  setTeamAgentManager: (call) => {
    const team = teamOf(call);
    ownerOrAdministrator(call, team);
    const agent = agentOf(call, team);
    const manager = requiredText(objectBody(call), "user_id");
    if (!memberOf(team, manager)) throw new HttpFailure(422, "The manager must be a member of the team");
    agent.manager_user_id = manager;
    recountManaged(team);
    return ok({ ...agent });
  },

  "teams.invites": (call) => {
    const team = teamOf(call);
    if (!mayInvite(call, team)) throw new HttpFailure(403, "Only the team's owner sees its invitations");
    return ok({ invites: team.invites.map(inviteRecord) });
  },
  "teams.createInvite": (call) => {
    const team = teamOf(call);
    if (!mayInvite(call, team)) throw new HttpFailure(403, "Only the team's owner can invite people");
    const body = objectBody(call);
    const kind = body.kind;
    if (kind !== "email" && kind !== "phone") throw new HttpFailure(422, 'kind is "email" or "phone"');
    const address = requiredText(body, "address");
    if (kind === "email" && !/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(address)) throw new HttpFailure(422, "That doesn’t look like an email address.");
    if (kind === "phone" && digitsOf(address).length < 8) throw new HttpFailure(422, "That doesn’t look like a phone number.");
    // The same rule the invitations tab uses to find the pending invitation a refusal names.
    const same = (invite: TeamInvite) => (kind === "email" ? invite.address.toLowerCase() === address.toLowerCase() : samePhone(address, invite.address));
    if (team.invites.some((invite) => invite.status === "pending" && invite.kind === kind && same(invite))) {
      throw new HttpFailure(409, "This person already has a pending invitation.", "teams.invite.already_pending");
    }
    if (pendingCount(team) >= PENDING_LIMIT) throw new HttpFailure(409, `A team can have at most ${PENDING_LIMIT} pending invitations. Revoke one first.`);
    const now = Date.now();
    // A Mexican number typed without its country code gets it, as the server stores it.
    const stored = kind === "phone" ? (address.trim().startsWith("+") ? `+${digitsOf(address)}` : `+52${digitsOf(address).slice(-10)}`) : address.toLowerCase();
    const invite: TeamInvite = {
      id: `invite-new-${stateOf(call).nextId++}`,
      kind,
      address: stored,
      display_name: typeof body.display_name === "string" ? body.display_name.trim() : "",
      status: "pending",
      created_at: new Date(now).toISOString(),
      expires_at: new Date(now + INVITE_DAYS * DAY_MS).toISOString(),
      used_at: null,
      can_copy: true,
      token: 1,
    };
    team.invites.unshift(invite);
    return created(call, team, invite);
  },
  "teams.inviteLink": (call) => {
    const team = teamOf(call);
    if (!mayInvite(call, team)) throw new HttpFailure(403, "Only the team's owner sees its invitations");
    const invite = inviteOf(call, team);
    if (invite.status !== "pending" || !invite.can_copy) throw new HttpFailure(409, "This invitation's link can't be shown");
    return ok({ link: inviteLink(call, invite) });
  },
  "teams.resendInvite": (call) => {
    const team = teamOf(call);
    if (!mayInvite(call, team)) throw new HttpFailure(403, "Only the team's owner can invite people");
    const invite = inviteOf(call, team);
    if (invite.status === "declined") throw new HttpFailure(409, "A declined invitation can't be sent again");
    if (invite.status === "expired" && pendingCount(team) >= PENDING_LIMIT) throw new HttpFailure(409, `A team can have at most ${PENDING_LIMIT} pending invitations. Revoke one first.`);
    const now = Date.now();
    Object.assign(invite, { status: "pending", token: invite.token + 1, created_at: new Date(now).toISOString(), expires_at: new Date(now + INVITE_DAYS * DAY_MS).toISOString() });
    return created(call, team, invite);
  },
  "teams.revokeInvite": (call) => {
    const team = teamOf(call);
    if (!mayInvite(call, team)) throw new HttpFailure(403, "Only the team's owner can revoke invitations");
    const invite = inviteOf(call, team);
    team.invites = team.invites.filter((candidate) => candidate !== invite);
    return ok({ revoked: invite.id });
  },
};
