import { useEffect, useState } from "react";
import type { ApiClient } from "../api/apiClient";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import type { TeamAgent } from "./teamList";

export interface TeamPeople {
  me: string | null;
  admin: boolean;
  ownerId: string | null;
  agents: TeamAgent[];
  /** Member names by user id, trimmed, the empty ones left out. */
  memberNames: Map<string, string>;
}

const EMPTY: TeamPeople = { me: null, admin: false, ownerId: null, agents: [], memberNames: new Map() };

/** Who is who in a team, for author names, mentions and who may manage an agent. */
export function useTeamPeople(api: ApiClient, teamId: string): TeamPeople {
  const [people, setPeople] = useState<TeamPeople>(EMPTY);
  const begin = useRequestGuard(teamId);
  useEffect(() => {
    const current = begin();
    void Promise.all([
      api.getMe().catch(() => null),
      api.listTeamAgents(teamId).catch(() => null),
      api.teams.members(teamId).catch(() => null),
      api.listMyTeams().catch(() => null),
    ]).then(([me, agents, members, teams]) => {
      if (!current()) return;
      const list = (value: unknown, key: string) => (isPlainObject(value) && Array.isArray(value[key]) ? (value[key] as unknown[]).filter(isPlainObject) : []);
      const memberNames = new Map<string, string>();
      for (const member of list(members, "members")) {
        const name = typeof member.display_name === "string" ? member.display_name.trim() : "";
        if (typeof member.user_id === "string" && name) memberNames.set(member.user_id, name);
      }
      const team = list(teams, "teams").find((candidate) => candidate.id === teamId);
      setPeople({
        me: isPlainObject(me) && typeof me.id === "string" ? me.id : null,
        admin: isPlainObject(me) && me.role === "admin",
        ownerId: team && typeof team.owner_user_id === "string" ? team.owner_user_id : null,
        agents: list(agents, "agents").filter((agent) => typeof agent.id === "string") as unknown as TeamAgent[],
        memberNames,
      });
    });
  }, [api, teamId, begin]);
  return people;
}
