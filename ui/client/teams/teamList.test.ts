// @vitest-environment node
import { expect, test } from "vitest";
import { apiClient } from "../api/apiClient";
import { useStandInServer } from "../../tools/ovra-server/testing/standInServer";
import { coalesced, loadTeams } from "./teamList";

const stand = useStandInServer({ clientTransport: true });

const summary = (teams: Awaited<ReturnType<typeof loadTeams>>) =>
  teams.map((team) => [team.id, team.agents.length, team.channels.length, team.empty]);

test("the team list carries each team's agents and channels, and only a team read empty is still to set up", async () => {
  expect(summary(await loadTeams(apiClient))).toEqual([
    ["team-crew", 3, 2, false],
    ["team-night", 0, 0, true],
  ]);
  // A list that fails to load is unknown, never empty.
  await stand.server.controls.reply({ operation: "teamChannels.list", path: "/api/teams/team-night/channels", status: 500, body: { detail: "down" }, times: 1 });
  expect(summary(await loadTeams(apiClient))[1]).toEqual(["team-night", 0, 0, false]);
});

test("a load asked for while one runs shares it, and the next one starts afresh", async () => {
  let runs = 0;
  let finish = () => undefined as void;
  const load = coalesced(() => {
    runs += 1;
    return new Promise<void>((done) => (finish = done));
  });
  const first = load();
  const second = load();
  expect(second).toBe(first);
  finish();
  await first;
  void load();
  expect(runs).toBe(2);
});
