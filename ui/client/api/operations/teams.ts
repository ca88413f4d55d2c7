import { op, operation, type Body, type Id } from "../operation";
import type { AgentWideTopics, InviteLink, SignInCheck, SignInStart, TeamConversations, TeamPost } from "../types";

// The nested groups name their routes "group.operation".
const teamsRoute = (name: string) => `teams.${name}`;
const teamChannelsRoute = (name: string) => `teamChannels.${name}`;
const teamCalendarRoute = (name: string) => `teamCalendar.${name}`;
const teamWhatsAppRoute = (name: string) => `teamWhatsApp.${name}`;

/** A team conversation shows at most this many of its messages. */
const TEAM_MESSAGES_SHOWN = 100;

/** Teams, team agents and their managers, team conversations, agent-wide topics and settings. */
export const teamOperations = {
  createTeam: op("createTeam", (name: string) => ({ body: { name } })),
  addTeamMember: op("addTeamMember", (team: Id, userId: Id) => ({ parameters: [team], body: { user_id: userId } })),
  /** An administrator acting on a team that is not theirs goes through "/admin". */
  createTeamAgent: op("createTeamAgent", (team: Id, body: Body, asAdministrator?: boolean) => ({
    parameters: [team],
    body,
    administrator: asAdministrator === true,
  })),
  setTeamAgentManager: op("setTeamAgentManager", (team: Id, agent: Id, userId: Id, asAdministrator?: boolean) => ({
    parameters: [team, agent],
    body: { user_id: userId },
    administrator: asAdministrator === true,
  })),
  listMyTeams: op("listMyTeams", (all = false) => ({ query: { all: all ? true : undefined } })),
  listTeamAgents: op("listTeamAgents", (team: Id) => ({ parameters: [team] })),
  listTeamConversations: operation<TeamConversations>()("listTeamConversations", (team: Id, agent: Id) => ({
    parameters: [team, agent],
  })),
  getTeamSessionMessages: op("getTeamSessionMessages", (team: Id, session: Id) => ({
    parameters: [team, session],
    query: { limit: TEAM_MESSAGES_SHOWN },
  })),
  listAgentWide: operation<AgentWideTopics>()("listAgentWide", (team: Id, agent: Id) => ({ parameters: [team, agent] })),
  getAgentWideTopic: op("getAgentWideTopic", (team: Id, agent: Id, slug: Id) => ({ parameters: [team, agent, slug] })),
  createAgentWideTopic: op("createAgentWideTopic", (team: Id, agent: Id, topic: string, text: string) => ({
    parameters: [team, agent],
    body: { topic, text },
  })),
  editAgentWideTopic: op("editAgentWideTopic", (team: Id, agent: Id, slug: Id, text: string) => ({
    parameters: [team, agent, slug],
    body: { text },
  })),
  removeAgentWideTopic: op("removeAgentWideTopic", (team: Id, agent: Id, slug: Id) => ({
    parameters: [team, agent, slug],
  })),
  getTeamAgentSettings: op("getTeamAgentSettings", (team: Id, agent: Id) => ({ parameters: [team, agent] })),
  editTeamAgentSettings: op("editTeamAgentSettings", (team: Id, agent: Id, body: Body) => ({
    parameters: [team, agent],
    body,
  })),
};

/** Members and invitations of one team. */
export const teamMemberOperations = {
  members: op(teamsRoute("members"), (team: Id) => ({ parameters: [team] })),
  invites: op(teamsRoute("invites"), (team: Id) => ({ parameters: [team] })),
  createInvite: op(teamsRoute("createInvite"), (team: Id, body: Body) => ({ parameters: [team], body })),
  inviteLink: operation<InviteLink>()(teamsRoute("inviteLink"), (team: Id, invite: Id) => ({ parameters: [team, invite] })),
  resendInvite: op(teamsRoute("resendInvite"), (team: Id, invite: Id) => ({ parameters: [team, invite] })),
  revokeInvite: op(teamsRoute("revokeInvite"), (team: Id, invite: Id) => ({ parameters: [team, invite] })),
  create: op(teamsRoute("create"), (name: string) => ({ body: { name } })),
  remove: op(teamsRoute("remove"), (team: Id, user: Id, newManagerFor: Readonly<Record<string, Id>> = {}) => ({
    parameters: [team, user],
    body: { new_manager_for: newManagerFor },
  })),
};

/** A team's channels and their threads. */
export const teamChannelOperations = {
  list: op(teamChannelsRoute("list"), (team: Id) => ({ parameters: [team] })),
  get: op(teamChannelsRoute("get"), (team: Id, channel: Id) => ({ parameters: [team, channel] })),
  create: op(teamChannelsRoute("create"), (team: Id, body: { name: string; description?: string; member_agent_ids?: readonly Id[] }) => ({
    parameters: [team],
    body,
  })),
  update: op(teamChannelsRoute("update"), (team: Id, channel: Id, changes: Body) => ({ parameters: [team, channel], body: changes })),
  threads: op(teamChannelsRoute("threads"), (team: Id, channel: Id) => ({ parameters: [team, channel] })),
  createThread: op(teamChannelsRoute("createThread"), (team: Id, channel: Id, title: string) => ({
    parameters: [team, channel],
    body: { title },
  })),
  messages: op(teamChannelsRoute("messages"), (team: Id, channel: Id, thread: Id) => ({ parameters: [team, channel, thread] })),
  post: operation<TeamPost>()(teamChannelsRoute("post"), (team: Id, channel: Id, thread: Id, text: string) => ({
    parameters: [team, channel, thread],
    body: { text },
  })),
};

/** A team agent's calendar, and the member's own side of it under "/me". */
export const teamCalendarOperations = {
  get: op(teamCalendarRoute("get"), (team: Id, agent: Id) => ({ parameters: [team, agent] })),
  ask: op(teamCalendarRoute("ask"), (team: Id, agent: Id, body: Body) => ({ parameters: [team, agent], body })),
  cancelRequest: op(teamCalendarRoute("cancelRequest"), (team: Id, agent: Id, request: Id) => ({
    parameters: [team, agent, request],
  })),
  setAudience: op(teamCalendarRoute("setAudience"), (team: Id, agent: Id, connection: Id, calendar: Id, audience: unknown) => ({
    parameters: [team, agent, connection, calendar],
    body: { audience },
  })),
  putServices: op(teamCalendarRoute("putServices"), (team: Id, agent: Id, services: unknown) => ({
    parameters: [team, agent],
    body: { services },
  })),
  putRules: op(teamCalendarRoute("putRules"), (team: Id, agent: Id, signer: Id, rules: Body) => ({
    parameters: [team, agent, signer],
    body: rules,
  })),
  remove: op(teamCalendarRoute("remove"), (team: Id, agent: Id, connection: Id) => ({ parameters: [team, agent, connection] })),
  remind: op(teamCalendarRoute("remind"), (team: Id, agent: Id, connection: Id) => ({ parameters: [team, agent, connection] })),
  seen: op(teamCalendarRoute("seen"), (team: Id, agent: Id, connection: Id) => ({ parameters: [team, agent, connection] })),
  mine: op(teamCalendarRoute("mine"), () => ({})),
  request: op(teamCalendarRoute("request"), (request: Id) => ({ parameters: [request] })),
  decline: op(teamCalendarRoute("decline"), (request: Id) => ({ parameters: [request] })),
  startSignIn: operation<SignInStart>()(teamCalendarRoute("startSignIn"), (body: Body) => ({ body })),
  checkSignIn: operation<SignInCheck>()(teamCalendarRoute("checkSignIn"), (attempt: Id, body: Body) => ({
    parameters: [attempt],
    body,
  })),
  setShare: op(teamCalendarRoute("setShare"), (connection: Id, shares: Body) => ({ parameters: [connection], body: { shares } })),
  disconnect: op(teamCalendarRoute("disconnect"), (connection: Id) => ({ parameters: [connection] })),
};

/** A team agent's WhatsApp link and who may reach it. */
export const teamWhatsAppOperations = {
  get: op(teamWhatsAppRoute("get"), (team: Id, agent: Id) => ({ parameters: [team, agent] })),
  link: op(teamWhatsAppRoute("link"), (team: Id, agent: Id) => ({ parameters: [team, agent], body: {} })),
  pair: op(teamWhatsAppRoute("pair"), (team: Id, agent: Id) => ({ parameters: [team, agent] })),
  status: op(teamWhatsAppRoute("status"), (team: Id, agent: Id) => ({ parameters: [team, agent] })),
  unlink: op(teamWhatsAppRoute("unlink"), (team: Id, agent: Id) => ({ parameters: [team, agent] })),
  setAccess: op(teamWhatsAppRoute("setAccess"), (team: Id, agent: Id, access: Body) => ({ parameters: [team, agent], body: access })),
  contacts: op(teamWhatsAppRoute("contacts"), (team: Id, agent: Id) => ({ parameters: [team, agent] })),
  groups: op(teamWhatsAppRoute("groups"), (team: Id, agent: Id) => ({ parameters: [team, agent] })),
  setGroup: op(teamWhatsAppRoute("setGroup"), (team: Id, agent: Id, jid: Id, allowed: boolean) => ({
    parameters: [team, agent, jid],
    body: { allowed },
  })),
  me: op(teamWhatsAppRoute("me"), (team: Id, agent: Id) => ({ parameters: [team, agent] })),
  verifyMe: op(teamWhatsAppRoute("verifyMe"), (team: Id, agent: Id, body?: Body) => ({ parameters: [team, agent], body })),
  forgetMe: op(teamWhatsAppRoute("forgetMe"), (team: Id, agent: Id) => ({ parameters: [team, agent] })),
};
