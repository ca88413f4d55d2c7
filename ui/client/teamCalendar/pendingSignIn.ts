import { readPendingConnect, sessionStore, type PendingStorage } from "../connect/pendingConnect";
import type { CalendarProvider } from "./model";

/**
 * The provider of a team calendar sign-in still under way for this agent (and request),
 * so a screen shown again goes back to it and the flow picks the attempt up.
 */
export function pendingTeamSignIn(
  teamId: string,
  agentId: string,
  requestId: string | null,
  storage: PendingStorage | null = sessionStore(),
  now = Date.now(),
): CalendarProvider | null {
  const record = readPendingConnect(storage, now);
  if (!record || record.surface !== "team_calendar") return null;
  if (record.team_id !== teamId || record.agent_id !== agentId || (record.request_id ?? null) !== requestId) return null;
  return record.provider;
}
