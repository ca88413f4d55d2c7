// What the shell's frame reads beyond conversations: the inbox's notices and team
// invitations, and new channel threads; the teams themselves are in teams.ts.
// Kept beside the demo account it belongs to, so a reset of the store starts them afresh.
import { besideData } from "../store";
import { HttpFailure, isPlainObject, ok } from "../http";
import type { Call, Handler } from "../rest";
import { joinTeam } from "./teams";
import { dismissTeamCalendarNotice, teamCalendarNotices } from "./teamCalendar";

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

interface ShellData {
  notices: Notice[];
  invitations: Invitation[];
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
    nextThread: 1,
  };
}

// One set per demo account object: the store's reset makes a new one, and with it new extras.
const extrasOf = besideData<ShellData>(shellDemo);
function extras(call: Call): ShellData {
  return extrasOf(call.store.data);
}

/** The inbox rows beyond conversations and approvals: open invitations, then notices. */
export function shellInboxRows(call: Call): (Invitation | Notice)[] {
  const data = extras(call);
  return [...data.invitations, ...data.notices, ...teamCalendarNotices(call)];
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
    if (data.notices.length === before && !dismissTeamCalendarNotice(call, call.params.notice!)) throw new HttpFailure(404, "No such notice");
    call.inboxChanged(call.params.notice!, true);
    return ok({ dismissed: true });
  },
  joinInvitation: (call) => {
    const data = extras(call);
    const invitation = data.invitations.find((candidate) => candidate.invitation_id === call.params.invitation);
    if (!invitation) throw new HttpFailure(404, "This invitation is no longer open.");
    data.invitations = data.invitations.filter((candidate) => candidate !== invitation);
    joinTeam(call, invitation.team_id, invitation.team_name);
    return ok({ team_id: invitation.team_id, team_name: invitation.team_name });
  },
  declineInvitation: (call) => {
    const data = extras(call);
    const before = data.invitations.length;
    data.invitations = data.invitations.filter((candidate) => candidate.invitation_id !== call.params.invitation);
    if (data.invitations.length === before) throw new HttpFailure(404, "This invitation is no longer open.");
    return ok({ declined: true });
  },
  createThread: (call) => {
    const threads = threadsOf(call);
    const thread = { id: `thread-new-${extras(call).nextThread++}`, title: titleOf(call) };
    threads.push(thread);
    return { status: 201, body: thread };
  },
};
