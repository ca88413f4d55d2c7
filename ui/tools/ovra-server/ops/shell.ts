// What the shell's frame reads beyond conversations: the inbox's notices and team
// invitations, the person's teams, new channel threads and agent-to-agent conversations.
// Kept beside the demo account it belongs to, so a reset of the store starts them afresh.
import type { DemoData } from "../demoData";
import { HttpFailure, isPlainObject, ok } from "../http";
import type { Call, Handler } from "../rest";

export interface Notice {
  notice_id: string;
  notice_key: string;
  notice_kind: string;
  session_id: string | null;
  thread_title: string;
  snippet: string;
  urgent: boolean;
  unread_count: number;
  last_active: string;
}

export interface Invitation {
  invitation_id: string;
  team_id: string;
  team_name: string;
  inviter_name: string;
  expires_at: string;
  last_active: string;
}

export interface Team {
  id: string;
  name: string;
  role: string;
  agents: unknown[];
  channels: { id: string; name: string }[];
}

interface ShellData {
  notices: Notice[];
  invitations: Invitation[];
  teams: Team[];
  /** The threads of each team channel, keyed "team/channel". */
  teamThreads: Record<string, { id: string; title: string }[]>;
  nextThread: number;
}

const DAY_MS = 24 * 60 * 60 * 1000;

function shellDemo(now = Date.now()): ShellData {
  const at = (minutesAgo: number) => new Date(now - minutesAgo * 60_000).toISOString();
  return {
    notices: [
      {
        notice_id: "notice-backup",
        notice_key: "backup_finished",
        notice_kind: "system",
        session_id: "session-build",
        thread_title: "Nightly backup",
        snippet: "The nightly backup finished.",
        urgent: false,
        unread_count: 1,
        last_active: at(30),
      },
    ],
    invitations: [
      {
        invitation_id: "invite-north",
        team_id: "team-north",
        team_name: "North Studio",
        inviter_name: "Marta Gil",
        expires_at: new Date(now + 5 * DAY_MS).toISOString(),
        last_active: at(60),
      },
    ],
    teams: [
      { id: "team-crew", name: "Crew", role: "owner", agents: [], channels: [{ id: "team-channel-deck", name: "deck" }] },
      // Owned and still empty: the rail marks it to be set up.
      { id: "team-night", name: "Night Shift", role: "owner", agents: [], channels: [] },
    ],
    teamThreads: { "team-crew/team-channel-deck": [{ id: "team-thread-rota", title: "Rota" }] },
    nextThread: 1,
  };
}

// One set per demo account object: the store's reset makes a new one, and with it new extras.
const extrasOf = new WeakMap<DemoData, ShellData>();
function extras(call: Call): ShellData {
  let found = extrasOf.get(call.store.data);
  if (!found) {
    found = shellDemo();
    extrasOf.set(call.store.data, found);
  }
  return found;
}

/** The inbox rows beyond conversations and approvals: open invitations, then notices. */
export function shellInboxRows(call: Call): (Invitation | Notice)[] {
  const data = extras(call);
  return [...data.invitations, ...data.notices];
}

function teamThreadsOf(call: Call) {
  const threads = extras(call).teamThreads[`${call.params.team}/${call.params.channel}`];
  if (!threads) throw new HttpFailure(404, "No such team channel");
  return threads;
}

function titleOf(call: Call): string {
  const body = isPlainObject(call.body) ? call.body : {};
  const title = typeof body.title === "string" ? body.title.trim() : "";
  if (title === "") throw new HttpFailure(422, "A thread needs a title");
  return title;
}

function threadsOf(call: Call) {
  const threads = call.store.data.threads[call.params.channel!];
  if (!threads) throw new HttpFailure(404, "No such channel");
  return threads;
}

export const shellHandlers: Record<string, Handler> = {
  dismissNotice: (call) => {
    const data = extras(call);
    const before = data.notices.length;
    data.notices = data.notices.filter((notice) => notice.notice_id !== call.params.notice);
    if (data.notices.length === before) throw new HttpFailure(404, "No such notice");
    call.inboxChanged(call.params.notice!, true);
    return ok({ dismissed: true });
  },
  joinInvitation: (call) => {
    const data = extras(call);
    const invitation = data.invitations.find((candidate) => candidate.invitation_id === call.params.invitation);
    if (!invitation) throw new HttpFailure(404, "This invitation is no longer open.");
    data.invitations = data.invitations.filter((candidate) => candidate !== invitation);
    // The team comes with one channel, as a team that has been set up does.
    data.teams.push({ id: invitation.team_id, name: invitation.team_name, role: "member", agents: [], channels: [{ id: "team-channel-hall", name: "hall" }] });
    data.teamThreads[`${invitation.team_id}/team-channel-hall`] = [{ id: "team-thread-welcome", title: "Welcome" }];
    return ok({ team_id: invitation.team_id, team_name: invitation.team_name });
  },
  declineInvitation: (call) => {
    const data = extras(call);
    const before = data.invitations.length;
    data.invitations = data.invitations.filter((candidate) => candidate.invitation_id !== call.params.invitation);
    if (data.invitations.length === before) throw new HttpFailure(404, "This invitation is no longer open.");
    return ok({ declined: true });
  },
  listMyTeams: (call) => ok(extras(call).teams),
  createThread: (call) => {
    const threads = threadsOf(call);
    const thread = { id: `thread-new-${extras(call).nextThread++}`, title: titleOf(call) };
    threads.push(thread);
    return { status: 201, body: thread };
  },
  "teamChannels.threads": (call) => ok(teamThreadsOf(call)),
  "teamChannels.createThread": (call) => {
    const threads = teamThreadsOf(call);
    const thread = { id: `team-thread-new-${extras(call).nextThread++}`, title: titleOf(call) };
    threads.push(thread);
    return { status: 201, body: thread };
  },
};
