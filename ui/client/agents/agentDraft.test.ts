import { describe, expect, test } from "vitest";
import { HEARTBEAT_DEFAULTS } from "./heartbeat";
import { agentBody, cronOf, draftChanged, draftOf, gitHalfSet, knowledgeSize, routineEditBody, saveProblem, skillShownName } from "./agentDraft";

const good = { ...draftOf({ name: "Maya" }) };
const quiet = { ...HEARTBEAT_DEFAULTS, enabled: true, quietOn: true };

describe("the save's checks, in order", () => {
  test.each([
    [{}, null],
    [{ name: "  " }, "name"],
    [{ name: "", limit: "101", heartbeat: { ...quiet, quietEnd: "" } }, "name"],
    [{ heartbeat: { ...quiet, quietEnd: "" }, limit: "101", git_email: "a@b@c" }, "quietHours"],
    [{ limit: "4.5", git_email: "a@b@c" }, "limit"],
    [{ limit: "101" }, "limit"],
    [{ limit: "-1" }, "limit"],
    [{ limit: " 100 " }, null],
    [{ limit: "" }, null],
    [{ git_email: "a@b@c" }, "git"],
    [{ git_email: "a b@c" }, "git"],
    [{ git_email: "@" }, "git"],
    [{ git_name: "Maya <bot>" }, "git"],
    [{ git_name: "Ma\u2028ya" }, "git"], [{ git_name: "Ma\u200bya" }, "git"],
    [{ git_name: "x".repeat(101) }, "git"],
    [{ git_name: "Maya", git_email: "" }, null],
  ])("%j stops on %s", (change, problem) => {
    expect(saveProblem({ ...good, ...change })).toBe(problem);
  });

  test("a git name alone saves but says both are needed", () => {
    expect(gitHalfSet({ git_name: "Maya", git_email: "" })).toBe(true);
    expect(gitHalfSet({ git_name: "Maya", git_email: "m@x.org" })).toBe(false);
  });
});

describe("what a save sends", () => {
  test("trimmed fields, the limit as a number or empty, aliases split and the old single model cleared", () => {
    const body = agentBody({ ...good, name: " Maya ", purpose: " helps ", limit: "7", aliases: " may, , mayita ", git_email: " m@x.org " }, true);
    expect(body).toMatchObject({ name: "Maya", purpose: "helps", outcome_turn_max_hops: 7, voice_aliases: ["may", "mayita"], git_email: "m@x.org", provider_id: "", model: "", always_skills: [] });
    expect(agentBody({ ...good, limit: "" }, false)).toMatchObject({ outcome_turn_max_hops: "" });
    expect(agentBody(good, false)).not.toHaveProperty("always_skills");
  });

  test("changes are found by comparing with what was loaded", () => {
    const loaded = draftOf({ name: "Maya", models: [{ model: "fast" }] });
    expect(draftChanged(draftOf({ name: "Maya", models: [{ model: "fast" }] }), loaded)).toBe(false);
    expect(draftChanged({ ...loaded, heartbeat: { ...loaded.heartbeat, everyMinutes: 75 } }, loaded)).toBe(true);
  });
});

describe("routine schedules", () => {
  test.each([
    ["09:05", [0, 6], "5 9 * * 0,1"],
    ["17:30", [], "30 17 * * *"],
    ["07:00", [4, 4, 2], "0 7 * * 3,5"],
    ["7:00", [1], "0 7 * * 2"],
    ["25:00", [1], null],
  ])("%s on %j is %s", (at, days, cron) => {
    expect(cronOf(at, days)).toBe(cron);
  });

  const form = { title: " Standup ", prompt: " Sum up ", at: "09:00", days: [0, 1, 2, 3, 4] };
  test.each([
    ["a renamed daily item keeps its schedule", { kind: "daily", at: "09:00", days: [4, 3, 2, 1, 0] }, form, undefined],
    ["a moved daily item gets a cron", { kind: "daily", at: "08:00", days: [0, 1, 2, 3, 4] }, form, "0 9 * * 1,2,3,4,5"],
    ["new days give a cron", { kind: "daily", at: "09:00", days: [0] }, form, "0 9 * * 1,2,3,4,5"],
    ["a renamed hours item stays hours", { kind: "hours", at: "09:00", days: [0, 1, 2, 3, 4] }, form, undefined],
    ["a cron item keeps its own schedule", { kind: "cron", at: "06:00", days: null }, { ...form, at: "10:00" }, undefined],
    ["a once item keeps its time", { kind: "once", at: "06:00", days: null }, { ...form, at: "10:00" }, undefined],
    ["no days is every day", { kind: "daily", at: "09:00", days: [1] }, { ...form, days: [] }, "0 9 * * *"],
  ])("%s", (_, when, edited, cron) => {
    const body = routineEditBody(when, edited);
    expect(body).toMatchObject({ title: "Standup", prompt: "Sum up" });
    expect(body.cron).toBe(cron);
  });
});

describe("skills and knowledge", () => {
  test.each([
    [{ name: "tpl-front-desk-answer_email" }, "front-desk", "Answer email"],
    [{ name: "tpl-other--thing" }, "front-desk", "Other thing"],
    [{ name: "tpl-x", title: "Nice title" }, "front-desk", "Nice title"],
    [{ name: "weekly-review" }, null, "weekly-review"],
  ])("%j reads %s", (skill, slug, shown) => {
    expect(skillShownName(skill, slug)).toBe(shown);
  });

  test("a document counts its trimmed title, five and its trimmed text", () => {
    expect(knowledgeSize(" Big ", ` ${"x".repeat(9_992)} `)).toBe(10_000);
  });
});
