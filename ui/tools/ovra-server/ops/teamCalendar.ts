// Team agents' calendars: the connections teammates made for an agent, which calendars
// each shares, who they serve, the services and booking rules, requests to teammates,
// and the demo person's own team calendar connections. Harbor (managed by the demo
// person) has the calendars of two people; Marta, who manages Atlas, has asked the demo
// person for theirs, which waits in the inbox. Kept per demo account, so a reset starts afresh.
import { besideData } from "../store";
import { HttpFailure, isPlainObject, objectBody, ok } from "../http";
import type { Call, Handler } from "../rest";

interface Calendar {
  id: string;
  name: string;
  color: string;
  share: "off" | "busy" | "shared";
  read_only: boolean;
  audience: "team" | "customers";
  new: boolean;
}

interface TeamConnection {
  tc_connection_id: string;
  team_id: string;
  agent_id: string;
  signer: string;
  name: string;
  provider: "google" | "microsoft";
  address: string;
  connected_at: string;
  status: string;
  calendars: Calendar[];
}

interface CalendarRequest {
  id: string;
  team_id: string;
  agent_id: string;
  user_id: string;
  name: string;
  state: string;
  note: string;
  created_at: string;
  expires_at: string;
}

interface AgentCalendar {
  services: Record<string, unknown>[];
  rules: Record<string, Record<string, unknown>>;
}

interface Attempt {
  id: string;
  team_id: string;
  agent_id: string;
  provider: "google" | "microsoft";
  request_id: string | null;
  checks: number;
  connection: TeamConnection | null;
}

interface CalendarState {
  connections: TeamConnection[];
  requests: CalendarRequest[];
  agents: Map<string, AgentCalendar>;
  attempts: Map<string, Attempt>;
  /** Inbox notices about newly shared calendars the manager has dismissed. */
  dismissed: Set<string>;
  next: number;
}

export const DEMO_TEAM = "team-crew";
export const DEMO_AGENT = "team-agent-harbor";
export const DEMO_REQUEST = "tcreq-atlas";
const ME = "user-ana";
const PEOPLE: Record<string, { name: string }> = { "user-ana": { name: "Ana Rivera" }, "user-marta": { name: "Marta Gil" } };
const AGENTS: Record<string, { name: string; team: string; manager: string }> = {
  "team-agent-harbor": { name: "Harbor", team: "team-crew", manager: "user-ana" },
  "team-agent-atlas": { name: "Atlas", team: "team-crew", manager: "user-marta" },
  "team-agent-quill": { name: "Quill", team: "team-crew", manager: "" },
};
const TEAMS: Record<string, string> = { "team-crew": "Crew" };
const DAY_MS = 24 * 60 * 60 * 1000;
const CHECKS_UNTIL_ACTIVE = 2;

const calendar = (fields: Partial<Calendar> & Pick<Calendar, "id" | "name">): Calendar => ({
  color: "#4f8cc9",
  share: "off",
  read_only: false,
  audience: "team",
  new: false,
  ...fields,
});

function calendarDemo(now = Date.now()): CalendarState {
  const iso = (daysAgo: number) => new Date(now - daysAgo * DAY_MS).toISOString();
  const weekdays = { mon: [["09:00", "14:00"]], tue: [["09:00", "14:00"]], wed: [["09:00", "14:00"]], thu: [["09:00", "14:00"]], fri: [["09:00", "14:00"]], sat: [], sun: [] };
  return {
    connections: [
      {
        tc_connection_id: "tc-ana-harbor",
        team_id: DEMO_TEAM,
        agent_id: DEMO_AGENT,
        signer: ME,
        name: "Ana Rivera",
        provider: "google",
        address: "ana@example.org",
        connected_at: iso(12),
        status: "active",
        calendars: [
          calendar({ id: "cal-ana-work", name: "Consultations", color: "#3aa675", share: "shared", audience: "customers" }),
          calendar({ id: "cal-ana-home", name: "Home", color: "#c9814f", share: "busy" }),
        ],
      },
      {
        tc_connection_id: "tc-marta-harbor",
        team_id: DEMO_TEAM,
        agent_id: DEMO_AGENT,
        signer: "user-marta",
        name: "Marta Gil",
        provider: "microsoft",
        address: "marta@example.org",
        connected_at: iso(3),
        status: "active",
        calendars: [
          calendar({ id: "cal-marta-studio", name: "Studio", color: "#8c6bd1", share: "shared", new: true }),
          calendar({ id: "cal-marta-holidays", name: "Holidays", color: "#d1a26b", share: "shared", read_only: true }),
        ],
      },
    ],
    requests: [
      {
        id: DEMO_REQUEST,
        team_id: DEMO_TEAM,
        agent_id: "team-agent-atlas",
        user_id: ME,
        name: "Ana Rivera",
        state: "open",
        note: "So customers can book fittings with you on Saturdays.",
        created_at: iso(1),
        expires_at: new Date(now + 6 * DAY_MS).toISOString(),
      },
    ],
    agents: new Map([
      [
        DEMO_AGENT,
        {
          services: [
            { id: "5e2a91c0", name: "Consultation", duration_min: 60, price: "$500", offered_by: "", bookable: true },
            { id: "7b13f4d2", name: "Follow-up", duration_min: 30, price: null, offered_by: ME, bookable: true },
          ],
          rules: {
            [ME]: { bookable_calendar_id: "cal-ana-work", gap_min: 15, min_notice_h: 24, horizon_d: 30, per_customer: 1, change_window_h: 24, timezone: "America/Mexico_City", hours: weekdays, notify: true },
          },
        },
      ],
    ]),
    attempts: new Map(),
    dismissed: new Set(),
    next: 1,
  };
}

// Kept beside the account's data, so a reset of the store starts it over too.
const states = besideData<CalendarState>(calendarDemo);
function stateOf(call: Call): CalendarState {
  return states(call.store.data);
}

function agentOf(call: Call, teamId = call.params.team!, agentId = call.params.agent!) {
  const agent = AGENTS[agentId];
  if (!agent || agent.team !== teamId) throw new HttpFailure(404, "Team agent not found");
  return agent;
}

function managed(call: Call) {
  const agent = agentOf(call);
  if (agent.manager !== call.store.data.user.id) throw new HttpFailure(403, "Only the agent's manager can change its calendars");
  return agent;
}

function agentCalendar(state: CalendarState, agentId: string): AgentCalendar {
  let found = state.agents.get(agentId);
  if (!found) {
    found = { services: [], rules: {} };
    state.agents.set(agentId, found);
  }
  return found;
}

function connectionOf(state: CalendarState, id: string): TeamConnection {
  const found = state.connections.find((connection) => connection.tc_connection_id === id);
  if (!found) throw new HttpFailure(404, "Calendar connection not found");
  return found;
}

function expire(state: CalendarState): void {
  const now = Date.now();
  for (const request of state.requests) if (request.state === "open" && Date.parse(request.expires_at) <= now) request.state = "expired";
}

function view(call: Call) {
  const state = stateOf(call);
  expire(state);
  const teamId = call.params.team!;
  const agentId = call.params.agent!;
  const own = agentCalendar(state, agentId);
  const people = state.connections
    .filter((connection) => connection.team_id === teamId && connection.agent_id === agentId)
    .map(({ team_id: _team, agent_id: _agent, ...person }) => ({ ...person, rules: own.rules[person.signer] ?? null }));
  return {
    people,
    requests: state.requests
      .filter((request) => request.team_id === teamId && request.agent_id === agentId)
      .map(({ id, user_id, name, state: status, created_at, expires_at }) => ({ id, user_id, name, state: status, created_at, expires_at })),
    members: Object.entries(PEOPLE)
      .filter(([id]) => id !== AGENTS[agentId]?.manager)
      .map(([id, person]) => ({ id, name: person.name })),
    services: own.services,
    server_timezone: "America/Mexico_City",
    notify_channel: agentId === DEMO_AGENT ? { name: "deck" } : null,
    problems: people.filter((person) => person.status !== "active").map((person) => ({ kind: person.status, tc_connection_id: person.tc_connection_id })),
  };
}

const HOURS_TIME = /^(\d{1,2}):(\d{2})$/;
function minutes(text: unknown): number | null {
  const match = typeof text === "string" ? HOURS_TIME.exec(text) : null;
  if (!match || Number(match[1]) > 23 || Number(match[2]) > 59) return null;
  return Number(match[1]) * 60 + Number(match[2]);
}

/** The server refuses hours a person could not be booked in, as the real one does. */
function checkRules(body: Record<string, unknown>): void {
  const hours = body.hours;
  if (!isPlainObject(hours)) throw new HttpFailure(422, "hours are required");
  for (const ranges of Object.values(hours)) {
    if (!Array.isArray(ranges)) throw new HttpFailure(422, "hours must list ranges per day");
    for (const range of ranges) {
      const from = Array.isArray(range) ? minutes(range[0]) : null;
      const to = Array.isArray(range) ? minutes(range[1]) : null;
      if (from === null || to === null || to <= from) throw new HttpFailure(422, "Every range needs a start before its end");
    }
  }
}

function myConnections(call: Call) {
  const state = stateOf(call);
  const me = call.store.data.user.id;
  return state.connections
    .filter((connection) => connection.signer === me)
    .map((connection) => {
      const agent = AGENTS[connection.agent_id]!;
      const own = agentCalendar(state, connection.agent_id);
      return {
        tc_connection_id: connection.tc_connection_id,
        team_id: connection.team_id,
        team_name: TEAMS[connection.team_id] ?? "",
        agent_id: connection.agent_id,
        agent_name: agent.name,
        manager_name: PEOPLE[agent.manager]?.name ?? "",
        provider: connection.provider,
        address: connection.address,
        status: connection.status,
        calendars: connection.calendars,
        services: own.services
          .filter((service) => service.bookable !== false && (service.offered_by === "" || service.offered_by === me))
          .map((service) => ({ name: String(service.name), duration_min: Number(service.duration_min) })),
        rules: own.rules[me] ?? null,
      };
    });
}

function requestOf(call: Call): CalendarRequest {
  const state = stateOf(call);
  expire(state);
  const found = state.requests.find((request) => request.id === call.params.request && request.user_id === call.store.data.user.id);
  if (!found) throw new HttpFailure(404, "Request not found");
  return found;
}

/**
 * The inbox's team calendar notices of the demo person: one for each open request to them,
 * and, for the agents they manage, one for each person who shared calendars not yet seen.
 */
export function teamCalendarNotices(call: Call) {
  const state = stateOf(call);
  expire(state);
  const me = call.store.data.user.id;
  const shared = state.connections
    .filter((connection) => AGENTS[connection.agent_id]?.manager === me && connection.calendars.some((found) => found.new))
    .map((connection) => ({
      notice_id: `notice-shared-${connection.tc_connection_id}`,
      notice_key: `team_calendar:${connection.team_id}:${connection.agent_id}:${connection.tc_connection_id}:shared`,
      notice_kind: "team_calendar",
      session_id: null,
      thread_title: `${AGENTS[connection.agent_id]!.name} · ${TEAMS[connection.team_id] ?? ""}`,
      snippet: `${connection.name} shared a calendar`,
      urgent: false,
      unread_count: 1,
      last_active: connection.connected_at,
    }))
    .filter((notice) => !state.dismissed.has(notice.notice_id));
  const requests = state.requests
    .filter((request) => request.state === "open" && request.user_id === me)
    .map((request) => {
      const agent = AGENTS[request.agent_id]!;
      return {
        notice_id: `notice-${request.id}`,
        notice_key: `team_calendar_request:${request.team_id}:${request.agent_id}:${request.id}`,
        notice_kind: "team_calendar",
        session_id: null,
        thread_title: `${agent.name} · ${TEAMS[request.team_id] ?? ""}`,
        snippet: `${PEOPLE[agent.manager]?.name ?? ""} asks for your calendar`,
        urgent: false,
        unread_count: 1,
        last_active: request.created_at,
      };
    });
  return [...requests, ...shared];
}

/** Dismisses a team calendar notice; false when there is no such notice. */
export function dismissTeamCalendarNotice(call: Call, noticeId: string): boolean {
  if (!teamCalendarNotices(call).some((notice) => notice.notice_id === noticeId)) return false;
  stateOf(call).dismissed.add(noticeId);
  return true;
}

export const teamCalendarHandlers: Record<string, Handler> = {
  "teamCalendar.get": (call) => {
    managed(call);
    return ok(view(call));
  },
  "teamCalendar.ask": (call) => {
    managed(call);
    const state = stateOf(call);
    const body = objectBody(call);
    const member = typeof body.member_id === "string" ? PEOPLE[body.member_id] : undefined;
    if (!member) throw new HttpFailure(422, "member_id must be a teammate");
    const note = typeof body.note === "string" ? body.note : "";
    if (note.length > 500) throw new HttpFailure(422, "The note is too long");
    const now = Date.now();
    const request: CalendarRequest = {
      id: `tcreq-${state.next++}`,
      team_id: call.params.team!,
      agent_id: call.params.agent!,
      user_id: String(body.member_id),
      name: member.name,
      state: "open",
      note,
      created_at: new Date(now).toISOString(),
      expires_at: new Date(now + 7 * DAY_MS).toISOString(),
    };
    state.requests.push(request);
    return ok({ id: request.id, state: request.state, expires_at: request.expires_at });
  },
  "teamCalendar.cancelRequest": (call) => {
    managed(call);
    const state = stateOf(call);
    const found = state.requests.find((request) => request.id === call.params.request && request.agent_id === call.params.agent);
    if (!found) throw new HttpFailure(404, "Request not found");
    if (found.state === "open") found.state = "cancelled";
    else state.requests = state.requests.filter((request) => request !== found);
    return ok({ ok: true });
  },
  "teamCalendar.setAudience": (call) => {
    managed(call);
    const state = stateOf(call);
    const connection = connectionOf(state, call.params.connection!);
    const found = connection.calendars.find((candidate) => candidate.id === call.params.calendar);
    if (!found) throw new HttpFailure(404, "Calendar not found");
    const audience = objectBody(call).audience;
    if (audience !== "team" && audience !== "customers") throw new HttpFailure(422, "audience must be team or customers");
    if (audience === "customers" && (found.share !== "shared" || found.read_only)) throw new HttpFailure(409, "This calendar can't take bookings.", "not_bookable");
    if (audience === "customers" && !agentCalendar(state, connection.agent_id).rules[connection.signer]) {
      throw new HttpFailure(409, "Set the person's booking rules first.", "no_rules");
    }
    found.audience = audience;
    return ok({ ok: true });
  },
  "teamCalendar.putServices": (call) => {
    managed(call);
    const services = objectBody(call).services;
    if (!Array.isArray(services) || services.length > 20) throw new HttpFailure(422, "services must be a list of at most 20");
    const names = new Set<string>();
    for (const service of services) {
      const name = isPlainObject(service) && typeof service.name === "string" ? service.name.normalize("NFD").replace(/[\u0300-\u036f]/g, "").trim().toLowerCase() : "";
      if (name === "" || names.has(name)) throw new HttpFailure(422, "Every service needs a name of its own");
      names.add(name);
    }
    agentCalendar(stateOf(call), call.params.agent!).services = services as Record<string, unknown>[];
    return ok({ services });
  },
  "teamCalendar.putRules": (call) => {
    managed(call);
    const body = objectBody(call);
    checkRules(body);
    agentCalendar(stateOf(call), call.params.agent!).rules[call.params.signer!] = body;
    return ok({ rules: body });
  },
  "teamCalendar.remove": (call) => {
    managed(call);
    const state = stateOf(call);
    connectionOf(state, call.params.connection!);
    state.connections = state.connections.filter((connection) => connection.tc_connection_id !== call.params.connection);
    return ok({ ok: true });
  },
  "teamCalendar.remind": (call) => {
    managed(call);
    connectionOf(stateOf(call), call.params.connection!);
    return ok({ ok: true });
  },
  "teamCalendar.seen": (call) => {
    managed(call);
    for (const found of connectionOf(stateOf(call), call.params.connection!).calendars) found.new = false;
    return ok({ ok: true });
  },
  "teamCalendar.mine": (call) => ok({ connections: myConnections(call) }),
  "teamCalendar.request": (call) => {
    const request = requestOf(call);
    const agent = AGENTS[request.agent_id]!;
    return ok({
      id: request.id,
      state: request.state,
      expires_at: request.expires_at,
      team_id: request.team_id,
      agent_id: request.agent_id,
      agent_name: agent.name,
      manager_name: PEOPLE[agent.manager]?.name ?? "",
      team_name: TEAMS[request.team_id] ?? "",
      note: request.note,
    });
  },
  "teamCalendar.decline": (call) => {
    const request = requestOf(call);
    if (request.state !== "open") throw new HttpFailure(409, "This request is closed");
    request.state = "declined";
    return ok({ ok: true });
  },
  "teamCalendar.startSignIn": (call) => {
    const state = stateOf(call);
    const body = objectBody(call);
    const teamId = String(body.team_id ?? "");
    const agentId = String(body.agent_id ?? "");
    agentOf(call, teamId, agentId);
    if (body.provider !== "google" && body.provider !== "microsoft") throw new HttpFailure(422, "provider must be google or microsoft");
    const attempt: Attempt = {
      id: `tc-attempt-${state.next++}`,
      team_id: teamId,
      agent_id: agentId,
      provider: body.provider,
      request_id: typeof body.request_id === "string" ? body.request_id : null,
      checks: 0,
      connection: null,
    };
    state.attempts.set(attempt.id, attempt);
    const query = new URLSearchParams({ attempt: attempt.id, toolkit: body.provider === "google" ? "googlecalendar" : "outlook" });
    return ok({ attempt_id: attempt.id, redirect_url: `https://accounts.example.com/connect/authorize?${query}` });
  },
  "teamCalendar.checkSignIn": (call) => {
    const state = stateOf(call);
    const attempt = state.attempts.get(call.params.attempt!);
    if (!attempt) throw new HttpFailure(404, "No such sign-in attempt");
    attempt.checks += 1;
    if (!attempt.connection && attempt.checks >= CHECKS_UNTIL_ACTIVE) {
      const me = call.store.data.user.id;
      const existing = state.connections.find((connection) => connection.signer === me && connection.agent_id === attempt.agent_id && connection.team_id === attempt.team_id);
      const connection: TeamConnection = existing ?? {
        tc_connection_id: `tc-${state.next++}`,
        team_id: attempt.team_id,
        agent_id: attempt.agent_id,
        signer: me,
        name: PEOPLE[me]?.name ?? String(me),
        provider: attempt.provider,
        address: "ana@example.org",
        connected_at: new Date().toISOString(),
        status: "active",
        calendars: [
          calendar({ id: `cal-${state.next}-main`, name: "Ana Rivera", color: "#3aa675" }),
          calendar({ id: `cal-${state.next}-family`, name: "Family", color: "#c9814f" }),
          calendar({ id: `cal-${state.next}-holidays`, name: "Holidays in Mexico", color: "#d1a26b", read_only: true }),
        ],
      };
      if (existing) existing.status = "active";
      else state.connections.push(connection);
      attempt.connection = connection;
      const request = state.requests.find((candidate) => candidate.id === attempt.request_id);
      if (request && request.state === "open") request.state = "answered";
    }
    if (!attempt.connection) return ok({ state: "pending", tc_connection: null, reason: null, missing_scopes: [] });
    const { team_id: _team, agent_id: _agent, signer: _signer, name: _name, connected_at: _at, ...shown } = attempt.connection;
    return ok({ state: "active", tc_connection: shown, reason: null, missing_scopes: [] });
  },
  "teamCalendar.setShare": (call) => {
    const state = stateOf(call);
    const connection = connectionOf(state, call.params.connection!);
    if (connection.signer !== call.store.data.user.id) throw new HttpFailure(403, "Only the person who signed in chooses what is shared");
    const shares = objectBody(call).shares;
    if (!isPlainObject(shares)) throw new HttpFailure(422, "shares must map calendars to off, busy or shared");
    for (const found of connection.calendars) {
      const share = shares[found.id];
      if (share === "off" || share === "busy" || share === "shared") {
        if (found.share === "off" && share !== "off") found.new = true;
        found.share = share;
        if (share !== "shared") found.audience = "team";
      }
    }
    return ok({ calendars: connection.calendars });
  },
  "teamCalendar.disconnect": (call) => {
    const state = stateOf(call);
    const connection = connectionOf(state, call.params.connection!);
    if (connection.signer !== call.store.data.user.id) throw new HttpFailure(403, "Only the person who signed in can disconnect");
    state.connections = state.connections.filter((candidate) => candidate !== connection);
    return ok({ ok: true });
  },
};
