// @vitest-environment node
import { expect, test } from "vitest";
import { useStandInServer } from "../testing/standInServer";

const stand = useStandInServer();

async function api(method: string, path: string, body?: unknown) {
  const response = await fetch(`${stand.server.origin}/api${path}`, { method, headers: { "Content-Type": "application/json" }, body: body === undefined ? undefined : JSON.stringify(body) });
  return { status: response.status, body: await response.json() };
}

const answers = { business_name: "Casa Luna", hours: { days: [0, 1, 2, 3, 4, 5], start: "09:00", end: "18:00" } };

test("an agent made from a template follows it, with the routine on the answered days; a second one by that name is refused", async () => {
  const missing = await api("POST", "/agents/from-template", { template: "front-desk", fillins: {}, name: "Rosa", avatar: "", timezone: "UTC" });
  expect([missing.status, missing.body.errors]).toEqual([422, { business_name: expect.any(String), hours: expect.any(String) }]);
  const made = await api("POST", "/agents/from-template", { template: "front-desk", fillins: answers, name: " Rosa ", avatar: "🌿", timezone: "America/Mexico_City" });
  expect(made.status).toBe(200);
  expect((await api("GET", "/agents")).body.map((agent: { name: string }) => agent.name)).toContain("Rosa");
  const link = (await api("GET", `/agents/${made.body.id}/template`)).body;
  expect(link).toMatchObject({ linked: true, template: { slug: "front-desk" }, version: 4, values: answers, timezone: "America/Mexico_City" });
  const routine = (await api("GET", `/agents/${made.body.id}/routine`)).body;
  expect(routine.template[0].when).toMatchObject({ at: "08:00", days: [0, 1, 2, 3, 4, 5], cron: "0 8 * * 1,2,3,4,5,6" });
  const again = await api("POST", "/agents/from-template", { template: "front-desk", fillins: answers, name: "rosa", avatar: "", timezone: "UTC" });
  expect([again.status, again.body.code]).toEqual([409, "templates.name_taken"]);
});

test("the personal assistant is created only at the published version", async () => {
  const old = await api("POST", "/agents/from-template", { template: "personal-assistant", fillins: {}, name: "Helper", avatar: "", timezone: "UTC", version: 2 });
  expect([old.status, old.body.code]).toEqual([422, "templates.bad_version"]);
  expect((await api("POST", "/agents/from-template", { template: "personal-assistant", fillins: {}, name: "Helper", avatar: "", timezone: "UTC", version: 3 })).status).toBe(200);
});

test("an own routine item takes a cron, and a template item only its time and switch", async () => {
  const added = (await api("POST", "/agents/agent-forge/routine", { title: "Standup", prompt: "Sum up", at: "09:30", days: null })).body;
  const edited = await api("PATCH", `/agents/agent-forge/routine/${added.id}`, { title: "Standup", prompt: "Sum up", cron: "30 9 * * 0,1" });
  expect(edited.body.when).toMatchObject({ at: "09:30", days: [0, 6], cron: "30 9 * * 0,1" });
  expect((await api("PATCH", "/agents/agent-scout/routine/tpl-venues", { at: "25:00" })).status).toBe(422);
  expect((await api("PATCH", "/agents/agent-scout/routine/tpl-venues", { at: "11:00" })).body).toMatchObject({ time_override: true, template_at: "10:00" });
  expect((await api("DELETE", "/agents/agent-scout/routine/tpl-venues")).status).toBe(409);
});

test("a deleted agent hands its conversations over; the default one stays", async () => {
  expect((await api("DELETE", "/agents/agent-ovra?reassign_to=agent-forge")).status).toBe(409);
  expect((await api("DELETE", "/agents/agent-forge")).status).toBe(422);
  expect((await api("DELETE", "/agents/agent-forge?reassign_to=agent-ovra")).status).toBe(200);
  expect((await api("GET", "/agents")).body.map((agent: { id: string }) => agent.id)).not.toContain("agent-forge");
});

test("knowledge documents are held to the size cap", async () => {
  expect((await api("POST", "/agents/agent-ovra/docs", { title: "Big", content: "x".repeat(9_993) })).status).toBe(422);
  const made = (await api("POST", "/agents/agent-ovra/docs", { title: "Big", content: "x".repeat(9_992) })).body;
  expect((await api("GET", `/agents/agent-ovra/docs/${made.slug}`)).body).toMatchObject({ title: "Big" });
  expect((await api("DELETE", "/agents/agent-scout/docs/venues")).status).toBe(403);
});
