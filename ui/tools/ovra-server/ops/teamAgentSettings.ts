// A team agent's settings and its own WhatsApp number: who may write to it, its groups,
// and the teammates who linked their phones. Kept per demo account with the teams.
import type { DemoData } from "../demoData";
import { HttpFailure, isPlainObject, objectBody, ok } from "../http";
import type { Call, Handler } from "../rest";
import { besideData } from "../store";
import { agentOf, mayManage, teamOf, type Team, type TeamAgent } from "./teams";

interface AgentSettings {
  name: string;
  avatar: string;
  purpose: string;
  system_prompt: string;
  models: unknown[];
  heartbeat: Record<string, unknown>;
  notify_channel_id: string;
}

interface TeamNumber {
  account_id: string;
  number: string;
  status: string;
  who: "anyone" | "listed";
  allowed: string[];
  blocked: string[];
  teammates: { user_id: string; number: string }[];
  groups: { jid: string; subject: string; size: number | null; allowed: boolean; channel_id: string | null }[];
}

interface Verification {
  code: string;
  expires: number;
}

interface AgentsState {
  settings: Map<string, AgentSettings>;
  numbers: Map<string, TeamNumber>;
  verifications: Map<string, Verification>;
  next: number;
}

const SHARED_MODELS = ["claude-sonnet", "gpt-mini"];
const VERIFY_MS = 15 * 60_000;
const MY_NUMBER = "+52 55 9000 0042";

// Kept beside the account's data, so a reset of the store starts it over too.
const states = besideData<AgentsState>(() => {
  const state: AgentsState = { settings: new Map(), numbers: new Map(), verifications: new Map(), next: 1 };
  // Harbor answers customers on a number of its own, with one group switched on.
  state.numbers.set("team-agent-harbor", {
    account_id: "team-wa-harbor",
    number: "+52 55 7000 1234",
    status: "open",
    who: "anyone",
    allowed: [],
    blocked: ["+52 55 6666 0000"],
    teammates: [{ user_id: "user-marta", number: "+52 55 9000 0007" }],
    groups: [
      { jid: "120363000000000001@g.us", subject: "Support / Soporte #1", size: 12, allowed: true, channel_id: "team-channel-support" },
      { jid: "120363000000000002@g.us", subject: "Suppliers", size: null, allowed: false, channel_id: null },
    ],
  });
  return state;
});
const agentsState = (call: Call): AgentsState => states(call.store.data);

function settingsOf(call: Call, agent: TeamAgent): AgentSettings {
  const state = agentsState(call);
  let found = state.settings.get(agent.id);
  if (!found) {
    found = {
      name: agent.name,
      avatar: "",
      purpose: agent.id === "team-agent-harbor" ? "Answers the shop's customers and hands them to a person when needed." : "",
      system_prompt: "",
      models: [],
      heartbeat: { enabled: false, every_minutes: 60, timezone: "UTC", prompt: "" },
      notify_channel_id: agent.id === "team-agent-harbor" ? "team-channel-deck" : "",
    };
    state.settings.set(agent.id, found);
  }
  return found;
}

const internalChannels = (team: Team) => team.channels.filter((channel) => channel.space_class === "internal");

function settingsReply(team: Team, settings: AgentSettings) {
  const channels = internalChannels(team).map((channel) => ({ id: channel.id, name: channel.name }));
  const lost = settings.notify_channel_id !== "" && !channels.some((channel) => channel.id === settings.notify_channel_id);
  return { ...settings, shared_models: SHARED_MODELS, notify_channels: channels, notify_channel_lost: lost, notify_channel_id: lost ? "" : settings.notify_channel_id };
}

function managed(call: Call): { team: Team; agent: TeamAgent } {
  const team = teamOf(call);
  const agent = agentOf(call, team);
  if (agent.manager_user_id !== call.store.data.user.id) throw new HttpFailure(403, "Only the agent's manager can change its WhatsApp number");
  return { team, agent };
}

function numberOf(call: Call, agent: TeamAgent): TeamNumber {
  const found = agentsState(call).numbers.get(agent.id);
  if (!found) throw new HttpFailure(404, "not_found");
  return found;
}

function numberList(value: unknown): string[] {
  if (!Array.isArray(value) || value.some((entry) => typeof entry !== "string")) throw new HttpFailure(422, "Numbers come as a list of text");
  return value as string[];
}

const numberRecord = ({ groups: _groups, ...number }: TeamNumber) => ({ ...number, allowed: [...number.allowed], blocked: [...number.blocked], teammates: number.teammates.map((entry) => ({ ...entry })) });
const myKey = (call: Call, agent: TeamAgent) => `${agent.id}:${call.store.data.user.id}`;

export const teamAgentHandlers: Record<string, Handler> = {
  getTeamAgentSettings: (call) => {
    const team = teamOf(call);
    return ok(settingsReply(team, settingsOf(call, agentOf(call, team))));
  },
  editTeamAgentSettings: (call) => {
    const team = teamOf(call);
    const agent = agentOf(call, team);
    if (!mayManage(call, team, agent)) throw new HttpFailure(403, "Only the agent's managers can change it");
    const body = objectBody(call);
    const settings = settingsOf(call, agent);
    const next = { ...settings };
    for (const key of ["name", "avatar", "purpose", "system_prompt", "notify_channel_id"] as const) {
      if (body[key] === undefined) continue;
      if (typeof body[key] !== "string") throw new HttpFailure(422, `${key} must be text`);
      next[key] = body[key] as string;
    }
    if (body.name !== undefined && next.name.trim() === "") throw new HttpFailure(422, "Give it a name.");
    if (next.purpose.length > 2000) throw new HttpFailure(422, "What it is for is at most 2,000 characters.");
    if (body.notify_channel_id && !internalChannels(team).some((channel) => channel.id === body.notify_channel_id)) throw new HttpFailure(422, "Pick one of the team’s internal channels.");
    if (body.models !== undefined) next.models = Array.isArray(body.models) ? body.models : settings.models;
    if (body.heartbeat !== undefined) next.heartbeat = isPlainObject(body.heartbeat) ? body.heartbeat : settings.heartbeat;
    Object.assign(settings, next);
    if (body.name !== undefined) agent.name = settings.name;
    return ok(settingsReply(team, settings));
  },

  "teamWhatsApp.get": (call) => {
    const { agent } = managed(call);
    const found = agentsState(call).numbers.get(agent.id);
    return ok({ account: found ? numberRecord(found) : null });
  },
  "teamWhatsApp.link": (call) => {
    const { agent } = managed(call);
    const state = agentsState(call);
    let found = state.numbers.get(agent.id);
    if (!found) {
      found = { account_id: `team-wa-new-${state.next++}`, number: "", status: "unpaired", who: "anyone", allowed: [], blocked: [], teammates: [], groups: [] };
      state.numbers.set(agent.id, found);
    }
    return { status: 201, body: { account: numberRecord(found) } };
  },
  "teamWhatsApp.pair": (call) => {
    const { agent } = managed(call);
    const found = numberOf(call, agent);
    if (found.status === "open") return ok({ status: "open", qr: null });
    found.status = "qr";
    return ok({ status: "qr", qr: `ovra-link:${found.account_id}:${agentsState(call).next++}` });
  },
  "teamWhatsApp.status": (call) => {
    const { agent } = managed(call);
    const found = numberOf(call, agent);
    return ok({ status: found.status, linked_number: found.number || null });
  },
  "teamWhatsApp.unlink": (call) => {
    const { agent } = managed(call);
    numberOf(call, agent);
    agentsState(call).numbers.delete(agent.id);
    return ok({ unlinked: true });
  },
  "teamWhatsApp.setAccess": (call) => {
    const { agent } = managed(call);
    const found = numberOf(call, agent);
    const body = objectBody(call);
    if (body.who !== "anyone" && body.who !== "listed") throw new HttpFailure(422, 'who is "anyone" or "listed"');
    found.who = body.who;
    found.allowed = body.who === "listed" ? numberList(body.allowed ?? []) : [];
    found.blocked = numberList(body.blocked ?? []);
    return ok({ account: numberRecord(found) });
  },
  "teamWhatsApp.contacts": (call) => {
    const { agent } = managed(call);
    numberOf(call, agent);
    return ok({ contacts: [{ contact_id: "contact-lucia", name: "Lucía Gómez", number: "+52 55 4444 1042" }] });
  },
  "teamWhatsApp.groups": (call) => {
    const { agent } = managed(call);
    return ok({ groups: numberOf(call, agent).groups.map((group) => ({ ...group })) });
  },
  "teamWhatsApp.setGroup": (call) => {
    const { agent } = managed(call);
    const group = numberOf(call, agent).groups.find((candidate) => candidate.jid === call.params.jid);
    if (!group) throw new HttpFailure(404, "No such group");
    const allowed = objectBody(call).allowed;
    if (typeof allowed !== "boolean") throw new HttpFailure(422, "allowed must be true or false");
    group.allowed = allowed;
    if (allowed && group.channel_id === null) group.channel_id = `team-channel-group-${agentsState(call).next++}`;
    return ok({ ...group });
  },
  "teamWhatsApp.me": (call) => {
    const team = teamOf(call);
    const agent = agentOf(call, team);
    const found = agentsState(call).numbers.get(agent.id);
    const mine = found?.teammates.find((entry) => entry.user_id === call.store.data.user.id)?.number ?? null;
    return ok({ number: found?.number || null, connected: found?.status === "open", mine });
  },
  "teamWhatsApp.verifyMe": (call) => {
    const team = teamOf(call);
    const agent = agentOf(call, team);
    const found = agentsState(call).numbers.get(agent.id);
    if (!found || found.status !== "open") throw new HttpFailure(409, "not_paired");
    const state = agentsState(call);
    const verification = { code: String(700000 + state.next++ * 7919).slice(-6), expires: Date.now() + VERIFY_MS };
    state.verifications.set(myKey(call, agent), verification);
    return ok({ code: verification.code, expires_at: Math.floor(verification.expires / 1000) });
  },
  "teamWhatsApp.forgetMe": (call) => {
    const team = teamOf(call);
    const agent = agentOf(call, team);
    const found = agentsState(call).numbers.get(agent.id);
    if (found) found.teammates = found.teammates.filter((entry) => entry.user_id !== call.store.data.user.id);
    return ok({ forgotten: true });
  },
};

/**
 * The control surface's stand-in for the teammate's phone: the message with the code
 * arrived, so the person's number is linked to the agent's.
 */
export function teammateSentCode(data: DemoData, agentId: string): boolean {
  const state = states(data);
  const found = state.numbers.get(agentId);
  const key = `${agentId}:${data.user.id}`;
  if (!found || !state.verifications.has(key)) return false;
  state.verifications.delete(key);
  found.teammates = found.teammates.filter((entry) => entry.user_id !== data.user.id).concat({ user_id: data.user.id, number: MY_NUMBER });
  return true;
}
