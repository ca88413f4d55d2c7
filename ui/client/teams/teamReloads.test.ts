import { renderHook, waitFor } from "@testing-library/react";
import { expect, test } from "vitest";
import { apiClient } from "../api/apiClient";
import { ApprovalStore } from "../approvals/ApprovalStore";
import type { RealtimeConnection } from "../realtime/useRealtime";
import { TEAMS_CHANGED, useShellLists } from "../shell/useShellLists";
import { useStandInServer } from "../../tools/ovra-server/testing/standInServer";

const stand = useStandInServer({ clientTransport: true });

const quietSocket = { connected: false, on: () => undefined, off: () => undefined } as unknown as RealtimeConnection;
const teamReads = async () => (await stand.server.controls.received()).requests.filter((request) => request.operation === "listMyTeams").length;

test("focus events during a team load share it, and a team change starts a load of its own", async () => {
  const { result } = renderHook(() => useShellLists(apiClient, quietSocket, null, new ApprovalStore()));
  await waitFor(() => expect(result.current.lists.teams.map((team) => team.id)).toEqual(["team-crew", "team-night"]));
  await stand.server.controls.call("POST", "/received/clear");
  window.dispatchEvent(new Event("focus"));
  window.dispatchEvent(new Event("focus"));
  window.dispatchEvent(new Event("focus"));
  window.dispatchEvent(new Event(TEAMS_CHANGED));
  await waitFor(async () => expect(await teamReads()).toBe(2));
  await new Promise((done) => setTimeout(done, 200));
  expect(await teamReads()).toBe(2);
});
