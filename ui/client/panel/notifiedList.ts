// Who takes automatic turns in a channel thread. The server keeps either nobody's list
// (null: everyone) or the agents turned on; these rules turn one toggle into the next list.

export interface ThreadNotified {
  notified: string[] | null;
  members: string[];
}

/** A reply read safely: a list that is not a list of ids counts as everyone, members as none. */
export function notifiedFrom(reply: unknown): ThreadNotified {
  const body = typeof reply === "object" && reply !== null ? (reply as Record<string, unknown>) : {};
  const ids = (value: unknown) => (Array.isArray(value) ? value.filter((id): id is string => typeof id === "string") : null);
  return { notified: ids(body.notified), members: ids(body.members) ?? [] };
}

export const isNotified = (state: ThreadNotified, agentId: string) => state.notified === null || state.notified.includes(agentId);

/** The list after toggling one member; toggling while everyone takes turns starts from all members. */
export function toggledNotified(state: ThreadNotified, agentId: string): string[] {
  const current = state.notified ?? state.members;
  return current.includes(agentId) ? current.filter((id) => id !== agentId) : [...current, agentId];
}

/** Whether "restore the default" has anything to restore: some member is off. */
export const canRestoreDefault = (state: ThreadNotified) =>
  state.notified !== null && !state.members.every((id) => state.notified!.includes(id));
