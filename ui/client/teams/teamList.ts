// The person's teams with each team's agents and channels, as the rail and the team views
// read them. One load reads the list, then every team's agents and channels together.
import type { ApiClient } from "../api/apiClient";
import { isPlainObject } from "../kit/isPlainObject";
import { emptyTeams } from "./teamRules";

export interface TeamAgent {
  id: string;
  name?: string;
  manager_user_id?: string | null;
}

export interface TeamChannelRow {
  id: string;
  name?: string;
  description?: string;
  members?: string[];
  space_class?: string;
}

/** One team of the list, with its agents and channels (empty when they could not be read). */
export interface LoadedTeam extends Record<string, unknown> {
  id: string;
  name?: string;
  my_role?: string;
  owner_user_id?: string | null;
  agents: TeamAgent[];
  channels: TeamChannelRow[];
  /** The team's agent and channel lists both loaded and both are empty. */
  empty: boolean;
}

const rows = <T extends { id: string }>(value: unknown, key: string): T[] | null => {
  const list = isPlainObject(value) ? value[key] : value;
  if (!Array.isArray(list)) return null;
  return list.filter((row): row is T => isPlainObject(row) && typeof row.id === "string");
};

/** Reads the teams; a team whose agents or channels fail to load is never counted as empty. */
export async function loadTeams(api: ApiClient): Promise<LoadedTeam[]> {
  const teams = rows<{ id: string } & Record<string, unknown>>(await api.listMyTeams(), "teams") ?? [];
  const loaded = await Promise.all(
    teams.map(async (team) => {
      const [agents, channels] = await Promise.all([
        api.listTeamAgents(team.id).then((answer) => rows<TeamAgent>(answer, "agents"), () => null),
        api.teamChannels.list(team.id).then((answer) => rows<TeamChannelRow>(answer, "channels"), () => null),
      ]);
      return { team, agents, channels };
    }),
  );
  const empty = emptyTeams(loaded.map(({ team, agents, channels }) => ({ id: team.id, agents, channels })));
  return loaded.map(({ team, agents, channels }) => ({ ...team, id: team.id, agents: agents ?? [], channels: channels ?? [], empty: empty.has(team.id) }));
}

/**
 * One load at a time: a call while a load is running shares that load instead of
 * starting another (focus events come in bursts).
 */
export function coalesced<T>(run: () => Promise<T>): () => Promise<T> {
  let running: Promise<T> | null = null;
  return () => {
    running ??= run().finally(() => {
      running = null;
    });
    return running;
  };
}
