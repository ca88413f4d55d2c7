import type { ApiClient } from "../api/apiClient";
import { listOf } from "../toolServers/records";

export type TeamNoticeTarget =
  | { kind: "team_thread"; teamId: string; channelId: string; threadId: string; title: string }
  | { kind: "team_session"; teamId: string; sessionId: string };

/**
 * Where a team notice leads: the thread it names, looked up among the threads of its
 * channel (or of every channel of the team when the notice names none), else the team
 * agent's conversation of that id. A channel that cannot be read is passed over.
 */
export async function teamNoticeTarget(
  api: Pick<ApiClient, "teamChannels">,
  notice: { teamId: string; sessionId: string; channelId: string | null },
): Promise<TeamNoticeTarget> {
  let channels: string[] = notice.channelId ? [notice.channelId] : [];
  if (channels.length === 0) {
    try {
      channels = listOf(await api.teamChannels.list(notice.teamId), "channels").flatMap((channel) => (typeof channel.id === "string" ? [channel.id] : []));
    } catch {
      channels = [];
    }
  }
  for (const channelId of channels) {
    let threads: Record<string, unknown>[];
    try {
      threads = listOf(await api.teamChannels.threads(notice.teamId, channelId), "threads");
    } catch {
      continue;
    }
    const thread = threads.find((candidate) => candidate.id === notice.sessionId);
    if (thread) return { kind: "team_thread", teamId: notice.teamId, channelId, threadId: notice.sessionId, title: typeof thread.title === "string" ? thread.title : "" };
  }
  return { kind: "team_session", teamId: notice.teamId, sessionId: notice.sessionId };
}
