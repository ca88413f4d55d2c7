// The person's teams: their agents, members, channels with threads, each agent's
// conversations the person may read, and its agent-wide topics. Kept per demo account, so
// a reset of the store starts them afresh.
import { besideData } from "../store";
import { HttpFailure, objectBody, ok } from "../http";
import type { Call, Handler } from "../rest";

interface TeamMessage {
  id: number;
  role: "user" | "assistant" | "system";
  content: string;
  author_agent_id: string | null;
  participant: string | null;
  metadata: Record<string, unknown>;
  created_at: string;
}

interface TeamThread {
  id: string;
  title: string;
  last_active: string;
  messages: TeamMessage[];
}

interface TeamChannel {
  id: string;
  name: string;
  description: string;
  members: string[];
  space_class: string;
  connections: { kind: string; id: string }[];
  threads: TeamThread[];
}

export interface TeamAgent {
  id: string;
  name: string;
  manager_user_id: string | null;
}

interface TeamConversation {
  id: string;
  agent_id: string;
  title: string;
  reach: { kind: string; space_class: string; counterpart: string };
  last_active: string;
  messages: TeamMessage[];
}

interface Topic {
  slug: string;
  title: string;
  updated_at: string;
  source: { session_id: string; counterpart_kind: string } | null;
  text: string;
  decided_by: string;
}

export interface TeamInvite {
  id: string;
  kind: "email" | "phone";
  address: string;
  display_name: string;
  status: string;
  created_at: string;
  expires_at: string;
  used_at: string | null;
  can_copy: boolean;
  token: number;
}

export interface Team {
  id: string;
  name: string;
  my_role: string;
  owner_user_id: string | null;
  members: { user_id: string; name: string; display_name: string; email: string; role: string; joined_at: string; manages: { agent_id: string; name: string }[] }[];
  agents: TeamAgent[];
  channels: TeamChannel[];
  conversations: TeamConversation[];
  /** Agent-wide topics by agent id. */
  topics: Record<string, Topic[]>;
  invites: TeamInvite[];
}

export interface TeamsState {
  teams: Team[];
  nextId: number;
}

const iso = (now: number, minutesAgo: number) => new Date(now - minutesAgo * 60_000).toISOString();

function teamsDemo(now = Date.now()): TeamsState {
  let id = 1;
  const message = (minutesAgo: number, fields: Partial<TeamMessage>): TeamMessage => ({
    id: id++,
    role: "user",
    content: "",
    author_agent_id: null,
    participant: null,
    metadata: {},
    created_at: iso(now, minutesAgo),
    ...fields,
  });
  const ana = { user_id: "user-ana", name: "Ana Rivera", display_name: "Ana", email: "ana@example.org", role: "owner", joined_at: iso(now, 60 * 24 * 30), manages: [{ agent_id: "team-agent-harbor", name: "Harbor" }] };
  const marta = { user_id: "user-marta", name: "Marta Gil", display_name: "Marta", email: "marta@example.org", role: "member", joined_at: iso(now, 60 * 24 * 10), manages: [{ agent_id: "team-agent-atlas", name: "Atlas" }] };
  const crew: Team = {
    id: "team-crew",
    name: "Crew",
    my_role: "owner",
    owner_user_id: "user-ana",
    members: [ana, marta],
    agents: [
      { id: "team-agent-harbor", name: "Harbor", manager_user_id: "user-ana" },
      { id: "team-agent-quill", name: "Quill", manager_user_id: null },
      { id: "team-agent-atlas", name: "Atlas", manager_user_id: "user-marta" },
    ],
    channels: [
      {
        id: "team-channel-deck",
        name: "deck",
        description: "Shifts and hand-overs",
        members: ["team-agent-harbor", "team-agent-quill"],
        space_class: "internal",
        connections: [],
        threads: [
          {
            id: "team-thread-rota",
            title: "Rota",
            last_active: iso(now, 20),
            messages: [
              message(40, { participant: "human:user-marta", content: "Who covers the Saturday shift?" }),
              message(35, { role: "assistant", author_agent_id: "team-agent-harbor", content: "Marta asked about **Saturday**. I can draft the rota." }),
              message(20, {
                role: "assistant",
                author_agent_id: "team-agent-harbor",
                content: "A customer needs a person.",
                metadata: {
                  team_notice: { reason: "Asked for a refund", summary: "Order 1042 arrived damaged.", urgent: true, who: "Lucía", session_id: "team-session-lucia", agent_id: "team-agent-harbor" },
                },
              }),
            ],
          },
        ],
      },
      {
        id: "team-channel-support",
        name: "support",
        description: "Customers on WhatsApp",
        members: ["team-agent-harbor"],
        space_class: "external",
        connections: [{ kind: "whatsapp_group", id: "group-support" }],
        threads: [
          {
            id: "team-thread-order",
            title: "Order 1042",
            last_active: iso(now, 50),
            messages: [
              message(55, { content: "Hello, my <b>parcel</b> arrived broken <img src=x onerror=alert(1)>", metadata: { sender_name: "Lucía Gómez" } }),
              message(50, { role: "assistant", author_agent_id: "team-agent-harbor", content: "Sorry to hear that, Lucía. A teammate will follow up today." }),
            ],
          },
        ],
      },
    ],
    conversations: [
      {
        id: "team-session-ana",
        agent_id: "team-agent-harbor",
        title: "Weekly numbers",
        reach: { kind: "dm", space_class: "", counterpart: "human:user-ana" },
        last_active: iso(now, 90),
        messages: [message(95, { participant: "human:user-ana", content: "How did the week go?" }), message(90, { role: "assistant", author_agent_id: "team-agent-harbor", content: "Orders grew by **12%**." })],
      },
      {
        id: "team-session-lucia",
        agent_id: "team-agent-harbor",
        title: "",
        reach: { kind: "dm", space_class: "", counterpart: "contact:contact-lucia" },
        last_active: iso(now, 25),
        messages: [message(30, { content: "My order 1042 came damaged." }), message(25, { role: "assistant", author_agent_id: "team-agent-harbor", content: "I'm sorry. I've told the team." })],
      },
    ],
    topics: {
      "team-agent-harbor": [
        { slug: "opening-hours", title: "Opening hours", updated_at: iso(now, 60 * 24), source: { session_id: "team-session-lucia", counterpart_kind: "contact" }, text: "The shop opens 9–18 on weekdays.", decided_by: "" },
        { slug: "tone", title: "Tone", updated_at: iso(now, 60 * 48), source: null, text: "Warm and brief.", decided_by: "user-ana" },
      ],
    },
    invites: [
      {
        id: "invite-luis",
        kind: "email",
        address: "luis@example.org",
        display_name: "Luis Ortega",
        status: "pending",
        created_at: iso(now, 60 * 24),
        expires_at: iso(now, -60 * 24 * 6),
        used_at: null,
        can_copy: true,
        token: 1,
      },
    ],
  };
  // Owned and still empty: the rail marks it to be set up.
  const night: Team = { id: "team-night", name: "Night Shift", my_role: "owner", owner_user_id: "user-ana", members: [ana], agents: [], channels: [], conversations: [], topics: {}, invites: [] };
  return { teams: [crew, night], nextId: id + 100 };
}

// Kept beside the account's data, so a reset of the store starts it over too.
const states = besideData<TeamsState>(teamsDemo);
export function stateOf(call: Call): TeamsState {
  return states(call.store.data);
}

export function teamOf(call: Call): Team {
  const team = stateOf(call).teams.find((candidate) => candidate.id === call.params.team);
  if (!team) throw new HttpFailure(404, "Team not found");
  return team;
}

export function agentOf(call: Call, team = teamOf(call)): TeamAgent {
  const agent = team.agents.find((candidate) => candidate.id === call.params.agent);
  if (!agent) throw new HttpFailure(404, "Agent not found", "errors.agent_not_found");
  return agent;
}

function channelOf(call: Call, team = teamOf(call)): TeamChannel {
  const channel = team.channels.find((candidate) => candidate.id === call.params.channel);
  if (!channel) throw new HttpFailure(404, "No such team channel");
  return channel;
}

function threadOf(call: Call): TeamThread {
  const thread = channelOf(call).threads.find((candidate) => candidate.id === call.params.thread);
  if (!thread) throw new HttpFailure(404, "No such thread");
  return thread;
}

const channelRecord = ({ threads: _threads, ...channel }: TeamChannel) => channel;

export function requiredText(body: Record<string, unknown>, key: string): string {
  const value = body[key];
  if (typeof value !== "string" || value.trim() === "") throw new HttpFailure(422, `"${key}" must be text`);
  return value.trim();
}

function memberIds(team: Team, value: unknown): string[] {
  if (!Array.isArray(value) || value.some((id) => typeof id !== "string")) throw new HttpFailure(422, "member_agent_ids must be a list of agent ids");
  const ids = [...new Set(value as string[])];
  if (ids.some((id) => !team.agents.some((agent) => agent.id === id))) throw new HttpFailure(422, "One of these agents no longer exists", "errors.agent_not_found");
  return ids;
}

export function mayManage(call: Call, team: Team, agent: TeamAgent): boolean {
  const me = call.store.data.user.id;
  return team.owner_user_id === me || agent.manager_user_id === me || (call.store.data.user as { role?: unknown }).role === "admin";
}

const slugOf = (title: string) => title.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-|-$/g, "") || "topic";

/** The agents a post names with "@Name". */
function mentioned(team: Team, text: string): TeamAgent[] {
  const lower = text.toLowerCase();
  return team.agents.filter((agent) => lower.includes(`@${agent.name.toLowerCase()}`));
}

/** An invitation joined in the inbox brings its team with its agent, one channel and a thread. */
export function joinTeam(call: Call, teamId: string, name: string): void {
  const state = stateOf(call);
  if (state.teams.some((team) => team.id === teamId)) return;
  state.teams.push({
    id: teamId,
    name,
    my_role: "member",
    owner_user_id: "user-marta",
    members: [],
    agents: [{ id: "team-agent-compass", name: "Compass", manager_user_id: "user-marta" }],
    channels: [{ id: "team-channel-hall", name: "hall", description: "", members: [], space_class: "internal", connections: [], threads: [{ id: "team-thread-welcome", title: "Welcome", last_active: new Date().toISOString(), messages: [] }] }],
    conversations: [],
    topics: {},
    invites: [],
  });
}

export const teamHandlers: Record<string, Handler> = {
  listMyTeams: (call) =>
    ok({
      // "All" is every team on the server; otherwise the teams the person belongs to.
      teams: stateOf(call).teams.filter((team) => call.query.get("all") === "true" || team.owner_user_id === call.store.data.user.id || team.members.some((member) => member.user_id === call.store.data.user.id) || team.my_role === "member").map((team) => ({
        id: team.id,
        name: team.name,
        my_role: team.my_role,
        owner_user_id: team.owner_user_id,
        people: team.members.length,
        agents: team.agents.length,
        ...(team.my_role === "owner" || team.my_role === "admin" ? { pending_invites: team.invites.filter((invite) => invite.status === "pending").length } : {}),
      })),
    }),
  listTeamAgents: (call) => ok({ agents: teamOf(call).agents.map((agent) => ({ ...agent })) }),
  "teams.members": (call) => ok({ members: teamOf(call).members.map((member) => ({ ...member, manages: member.manages.map((entry) => ({ ...entry })) })) }),

  "teamChannels.list": (call) => ok({ channels: teamOf(call).channels.map(channelRecord) }),
  "teamChannels.get": (call) => ok(channelRecord(channelOf(call))),
  "teamChannels.create": (call) => {
    const team = teamOf(call);
    const body = objectBody(call);
    const channel: TeamChannel = {
      id: `team-channel-new-${stateOf(call).nextId++}`,
      name: requiredText(body, "name"),
      description: typeof body.description === "string" ? body.description.trim() : "",
      members: memberIds(team, body.member_agent_ids ?? []),
      space_class: "internal",
      connections: [],
      threads: [],
    };
    team.channels.push(channel);
    return { status: 201, body: channelRecord(channel) };
  },
  "teamChannels.update": (call) => {
    const team = teamOf(call);
    const channel = channelOf(call, team);
    const body = objectBody(call);
    // Checked whole before anything is written.
    const name = body.name === undefined ? channel.name : requiredText(body, "name");
    const description = body.description === undefined ? channel.description : typeof body.description === "string" ? body.description.trim() : channel.description;
    const members = body.member_agent_ids === undefined ? channel.members : memberIds(team, body.member_agent_ids);
    Object.assign(channel, { name, description, members });
    return ok(channelRecord(channel));
  },
  "teamChannels.threads": (call) => ok({ threads: channelOf(call).threads.map(({ messages: _messages, ...thread }) => thread) }),
  "teamChannels.createThread": (call) => {
    const channel = channelOf(call);
    if (channel.connections.some((connection) => connection.kind === "whatsapp_group")) {
      throw new HttpFailure(409, "This channel is connected to a WhatsApp group", "channels.connected");
    }
    const thread: TeamThread = { id: `team-thread-new-${stateOf(call).nextId++}`, title: requiredText(objectBody(call), "title"), last_active: new Date().toISOString(), messages: [] };
    channel.threads.push(thread);
    return { status: 201, body: { id: thread.id, title: thread.title, last_active: thread.last_active } };
  },
  "teamChannels.messages": (call) => ok({ messages: threadOf(call).messages.map((message) => ({ ...message })) }),
  "teamChannels.post": (call) => {
    const team = teamOf(call);
    const channel = channelOf(call, team);
    const thread = threadOf(call);
    if (channel.space_class !== "internal") throw new HttpFailure(403, "Staff reply where the customer writes");
    const text = requiredText(objectBody(call), "text");
    const state = stateOf(call);
    const posted: TeamMessage = { id: state.nextId++, role: "user", content: text, author_agent_id: null, participant: `human:${call.store.data.user.id}`, metadata: {}, created_at: new Date().toISOString() };
    thread.messages.push(posted);
    thread.last_active = posted.created_at;
    const woke: string[] = [];
    const notMembers: string[] = [];
    const unwoken: { id: string; reason: string }[] = [];
    for (const agent of mentioned(team, text)) {
      if (!channel.members.includes(agent.id)) notMembers.push(agent.id);
      else if (agent.manager_user_id === null) unwoken.push({ id: agent.id, reason: "no_manager" });
      else woke.push(agent.id);
    }
    // A woken agent answers a moment later, as a real one would after its turn.
    for (const agentId of woke) {
      setTimeout(() => {
        const agent = team.agents.find((candidate) => candidate.id === agentId);
        if (!agent) return;
        thread.messages.push({ id: state.nextId++, role: "assistant", content: `${agent.name} here: on it.`, author_agent_id: agentId, participant: null, metadata: {}, created_at: new Date().toISOString() });
      }, 2000);
    }
    return { status: 201, body: { message_id: posted.id, woke, not_members: notMembers, unwoken } };
  },

  listTeamConversations: (call) => {
    const team = teamOf(call);
    const agent = agentOf(call, team);
    return ok({
      conversations: team.conversations.filter((conversation) => conversation.agent_id === agent.id).map(({ messages: _messages, ...conversation }) => ({ ...conversation, reach: { ...conversation.reach } })),
    });
  },
  getTeamSessionMessages: (call) => {
    const team = teamOf(call);
    const conversation = team.conversations.find((candidate) => candidate.id === call.params.session);
    if (!conversation) throw new HttpFailure(404, "Session not found");
    const limit = Math.min(100, Number(call.query.get("limit") ?? 100) || 100);
    return ok({ messages: conversation.messages.slice(-limit).map((message) => ({ ...message })) });
  },

  listAgentWide: (call) => {
    const team = teamOf(call);
    const agent = agentOf(call, team);
    return ok({ topics: (team.topics[agent.id] ?? []).map(({ text: _text, decided_by: _decided, ...topic }) => topic) });
  },
  getAgentWideTopic: (call) => {
    const team = teamOf(call);
    const agent = agentOf(call, team);
    const topic = (team.topics[agent.id] ?? []).find((candidate) => candidate.slug === call.params.topic);
    if (!topic) throw new HttpFailure(404, "No such topic");
    return ok({ ...topic });
  },
  createAgentWideTopic: (call) => {
    const team = teamOf(call);
    const agent = agentOf(call, team);
    if (!mayManage(call, team, agent)) throw new HttpFailure(403, "Only the agent's managers can change what it knows");
    const body = objectBody(call);
    const title = requiredText(body, "topic");
    const text = requiredText(body, "text");
    const topics = (team.topics[agent.id] ??= []);
    let slug = slugOf(title);
    if (topics.some((topic) => topic.slug === slug)) throw new HttpFailure(409, `A topic "${title}" already exists`);
    const topic: Topic = { slug, title, updated_at: new Date().toISOString(), source: null, text, decided_by: call.store.data.user.id };
    topics.push(topic);
    return { status: 201, body: { ...topic } };
  },
  editAgentWideTopic: (call) => {
    const team = teamOf(call);
    const agent = agentOf(call, team);
    if (!mayManage(call, team, agent)) throw new HttpFailure(403, "Only the agent's managers can change what it knows");
    const topic = (team.topics[agent.id] ?? []).find((candidate) => candidate.slug === call.params.topic);
    if (!topic) throw new HttpFailure(404, "No such topic");
    Object.assign(topic, { text: requiredText(objectBody(call), "text"), decided_by: call.store.data.user.id, updated_at: new Date().toISOString() });
    return ok({ ...topic });
  },
  removeAgentWideTopic: (call) => {
    const team = teamOf(call);
    const agent = agentOf(call, team);
    if (!mayManage(call, team, agent)) throw new HttpFailure(403, "Only the agent's managers can change what it knows");
    const topics = team.topics[agent.id] ?? [];
    const index = topics.findIndex((candidate) => candidate.slug === call.params.topic);
    if (index < 0) throw new HttpFailure(404, "No such topic");
    topics.splice(index, 1);
    return ok({ removed: true });
  },
};
