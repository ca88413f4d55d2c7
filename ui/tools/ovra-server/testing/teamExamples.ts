import type { ExampleCall } from "./replyExamples";

// Example replies of the team operations (see replyExamples.ts for the form).

const teamMessage = { id: 1, role: "", content: "", author_agent_id: null, participant: null, metadata: {}, created_at: "" };
const channel = { id: "", name: "", description: "", members: [""], space_class: "", connections: [{ kind: "", id: "" }] };
const topic = { slug: "", title: "", updated_at: "", source: null };
const openTopic = { ...topic, text: "", decided_by: "" };
const crew = "/teams/team-crew";
const harbor = `${crew}/agents/team-agent-harbor`;
const deck = `${crew}/channels/team-channel-deck`;

export const TEAM_EXAMPLES: Record<string, ExampleCall> = {
  listMyTeams: {
    method: "GET",
    path: "/teams",
    example: { teams: [{ id: "", name: "", my_role: "", owner_user_id: null, people: 1, agents: 1, "pending_invites?": 1 }] },
  },
  listTeamAgents: { method: "GET", path: `${crew}/agents`, example: { agents: [{ id: "", name: "", manager_user_id: null }] } },
  "teams.members": {
    method: "GET",
    path: `${crew}/members`,
    example: { members: [{ user_id: "", name: "", display_name: "", email: "", role: "", joined_at: "", manages: [{ agent_id: "", name: "" }] }] },
  },
  "teamChannels.list": { method: "GET", path: `${crew}/channels`, example: { channels: [channel] } },
  "teamChannels.get": { method: "GET", path: deck, example: channel },
  "teamChannels.create": {
    method: "POST",
    path: `${crew}/channels`,
    body: { name: "ops", description: "", member_agent_ids: ["team-agent-atlas"] },
    status: 201,
    example: channel,
  },
  "teamChannels.update": { method: "PATCH", path: deck, body: { member_agent_ids: ["team-agent-harbor"] }, example: channel },
  "teamChannels.threads": { method: "GET", path: `${deck}/threads`, example: { threads: [{ id: "", title: "", last_active: "" }] } },
  "teamChannels.createThread": {
    method: "POST",
    path: `${deck}/threads`,
    body: { title: "Shifts" },
    status: 201,
    example: { id: "", title: "", last_active: "" },
  },
  "teamChannels.messages": { method: "GET", path: `${deck}/threads/team-thread-rota/messages`, example: { messages: [teamMessage] } },
  "teamChannels.post": {
    method: "POST",
    path: `${deck}/threads/team-thread-rota/messages`,
    body: { text: "@Harbor @Atlas @Quill who covers Sunday?" },
    status: 201,
    example: { message_id: 1, woke: [""], not_members: [""], unwoken: [{ id: "", reason: "" }] },
  },
  listTeamConversations: {
    method: "GET",
    path: `${harbor}/conversations`,
    example: { conversations: [{ id: "", agent_id: "", title: "", reach: { kind: "", space_class: "", counterpart: "" }, last_active: "" }] },
  },
  getTeamSessionMessages: { method: "GET", path: `${crew}/sessions/team-session-ana/messages?limit=100`, example: { messages: [teamMessage] } },
  listAgentWide: { method: "GET", path: `${harbor}/agent-wide`, example: { topics: [topic] } },
  getAgentWideTopic: { method: "GET", path: `${harbor}/agent-wide/tone`, example: openTopic },
  createAgentWideTopic: { method: "POST", path: `${harbor}/agent-wide`, body: { topic: "Returns", text: "Thirty days." }, status: 201, example: openTopic },
  editAgentWideTopic: { method: "PUT", path: `${harbor}/agent-wide/tone`, body: { text: "Warm." }, example: openTopic },
  removeAgentWideTopic: { method: "DELETE", path: `${harbor}/agent-wide/tone`, example: { removed: true } },
};
