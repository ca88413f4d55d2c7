// @vitest-environment node
import { expect, test } from "vitest";
import { useStandInServer } from "../testing/standInServer";

const stand = useStandInServer();

async function api(method: string, path: string, body?: unknown) {
  const response = await fetch(`${stand.server.origin}/api${path}`, { method, headers: { "Content-Type": "application/json" }, body: body === undefined ? undefined : JSON.stringify(body) });
  return { status: response.status, body: await response.json() };
}

test("removing a member who manages an agent needs its new manager, named in a DELETE's body", async () => {
  const refused = await api("DELETE", "/teams/team-crew/members/user-marta", { new_manager_for: {} });
  expect([refused.status, refused.body.needs_manager]).toEqual([409, [{ agent_id: "team-agent-atlas", name: "Atlas" }]]);
  // Handing the agent to the member who is leaving is no hand-over.
  expect((await api("DELETE", "/teams/team-crew/members/user-marta", { new_manager_for: { "team-agent-atlas": "user-marta" } })).status).toBe(409);
  expect((await api("DELETE", "/teams/team-crew/members/user-marta", { new_manager_for: { "team-agent-atlas": "user-ana" } })).status).toBe(200);
  const { members } = (await api("GET", "/teams/team-crew/members")).body as { members: { user_id: string; manages: { agent_id: string }[] }[] };
  expect(members.map((member) => [member.user_id, member.manages.map((agent) => agent.agent_id)])).toEqual([["user-ana", ["team-agent-harbor", "team-agent-atlas"]]]);
});

test("an invitation is refused again while one is pending for the same address or number, and the pending count is capped", async () => {
  const path = "/teams/team-crew/invites";
  expect((await api("POST", path, { kind: "email", address: " LUIS@example.org " })).body.code).toBe("teams.invite.already_pending");
  const phone = await api("POST", path, { kind: "phone", address: "55 1234 5678", display_name: "Rosa" });
  expect([phone.status, phone.body.invite.address]).toEqual([201, "+525512345678"]);
  expect(phone.body.message).toContain(phone.body.link);
  expect((await api("POST", path, { kind: "phone", address: "+52 1 55 1234 5678" })).body.code).toBe("teams.invite.already_pending");
  for (let index = 3; index <= 20; index++) expect((await api("POST", path, { kind: "email", address: `guest${index}@example.org` })).status).toBe(201);
  const over = await api("POST", path, { kind: "email", address: "one-too-many@example.org" });
  expect([over.status, over.body.detail]).toEqual([409, "A team can have at most 20 pending invitations. Revoke one first."]);
  expect((await api("DELETE", `${path}/${phone.body.invite.id}`)).status).toBe(200);
  expect((await api("POST", path, { kind: "email", address: "one-too-many@example.org" })).status).toBe(201);
});

test("an invitation's link is shown to whoever may see the team's invitations, and to nobody else", async () => {
  expect((await api("GET", "/teams/team-crew/invites/invite-luis/link")).body.link).toMatch(/\/join\/invite-luis-/);
  // A team someone else owns: joined as a member, its invitations and their links stay closed.
  expect((await api("POST", "/inbox/invitations/invite-north/join")).status).toBe(200);
  expect([(await api("GET", "/teams/team-north/invites")).status, (await api("GET", "/teams/team-north/invites/invite-any/link")).status]).toEqual([403, 403]);
});
