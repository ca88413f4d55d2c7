import { describe, expect, test } from "vitest";
import { HEARTBEAT_DEFAULTS, heartbeatAfterSave, heartbeatBody, heartbeatDraft, heartbeatMinutes, heartbeatProblem, heartbeatZoneUnknown } from "./heartbeat";
import { agentModels, canonicalNames, moveEntry, pinOptions, readModelList, readProviders } from "./modelList";

describe("heartbeat", () => {
  test.each([
    [60, 60],
    [0, 15],
    [7, 15],
    [22, 15],
    [23, 30],
    [1440, 1440],
    [5000, 1440],
    ["90", 90],
    ["soon", 60],
    [Number.NaN, 60],
    [null, 60],
  ])("%s minutes are held to %i", (value, minutes) => {
    expect(heartbeatMinutes(value)).toBe(minutes);
  });

  const on = { ...HEARTBEAT_DEFAULTS, enabled: true, quietOn: true };
  test.each([
    [{ ...on }, null],
    [{ ...on, quietEnd: "" }, "quietHours"],
    [{ ...on, quietStart: "25:00" }, "quietHours"],
    [{ ...on, enabled: false, quietEnd: "" }, null],
    [{ ...on, quietOn: false, quietEnd: "" }, null],
  ])("off hours %j: %s", (draft, problem) => {
    expect(heartbeatProblem(draft)).toBe(problem);
  });

  test("the body sends off hours only when on, and the zone as UTC when empty", () => {
    expect(heartbeatBody({ ...on, quietOn: false, timezone: "  ", prompt: " look " })).toEqual({ enabled: true, every_minutes: 60, timezone: "UTC", prompt: "look" });
    expect(heartbeatBody({ ...on, everyMinutes: 31 }).quiet_hours).toEqual({ start: "22:00", end: "07:00" });
    expect(heartbeatBody({ ...on, everyMinutes: 31 }).every_minutes).toBe(30);
  });

  test("a zone the browser does not know only warns", () => {
    expect(heartbeatZoneUnknown({ ...on, timezone: "Mars/Base" })).toBe(true);
    expect(heartbeatZoneUnknown({ ...on, timezone: "Europe/Madrid" })).toBe(false);
    expect(heartbeatBody({ ...on, timezone: "Mars/Base" }).timezone).toBe("Mars/Base");
  });

  test("outside input and the save's answer", () => {
    const draft = heartbeatDraft({ enabled: true, every_minutes: 45, quiet_hours: { start: "20:00", end: "06:00" }, timezone: "Asia/Tokyo" });
    expect(draft).toEqual({ enabled: true, everyMinutes: 45, quietOn: true, quietStart: "20:00", quietEnd: "06:00", timezone: "Asia/Tokyo", prompt: "" });
    expect(heartbeatDraft("nonsense")).toEqual(HEARTBEAT_DEFAULTS);
    expect(heartbeatAfterSave(draft, { every_minutes: 60, timezone: "UTC", quiet_hours: null })).toMatchObject({ everyMinutes: 60, timezone: "UTC", quietOn: false });
  });
});

describe("model lists", () => {
  test("outside entries keep model, pin and thinking; an older single pair shows as one entry", () => {
    expect(readModelList([{ model: "m", provider_id: "p", thinking: "high" }, { model: 3 }, "x", { model: "n", thinking: "wild" }])).toEqual([
      { model: "m", provider_id: "p", thinking: "high" },
      { model: "n" },
    ]);
    expect(agentModels({ models: [], provider_id: "p", model: "old" })).toEqual([{ model: "old", provider_id: "p" }]);
    expect(agentModels({ models: null })).toEqual([]);
  });

  test("a provider is offered by its name, or by its id when it has none; one without an id is dropped", () => {
    const providers = [{ id: "p1", name: "Cloud", models: ["m", 3], is_default: true }, { id: "p2", name: "" }, { name: "No id" }, "x"];
    expect(readProviders({ providers })).toEqual([
      { id: "p1", name: "Cloud", models: ["m"], is_default: true },
      { id: "p2", name: "p2", models: [], is_default: false },
    ]);
    expect(readProviders(null)).toEqual([]);
  });

  test.each([
    [1, -1, ["b", "a", "c"]],
    [0, -1, ["a", "b", "c"]],
    [2, 1, ["a", "b", "c"]],
    [0, 1, ["b", "a", "c"]],
  ])("moving %i by %i", (index, by, list) => {
    expect(moveEntry(["a", "b", "c"], index, by)).toEqual(list);
  });

  test("canonical names from names or objects, each once", () => {
    expect(canonicalNames({ canonicals: ["fast", { canonical: "smart" }, { name: "fast" }, 4] })).toEqual(["fast", "smart"]);
  });

  test("the pin selector lists every model, names the provider when there are several, and preselects the default's first", () => {
    const { options, preselected } = pinOptions([
      { id: "a", name: "Alpha", models: ["a1", "a2"] },
      { id: "b", name: "Beta", models: [], is_default: true },
    ]);
    expect(options.map((option) => option.label)).toEqual(["Alpha / a1", "Alpha / a2", "Beta"]);
    expect(preselected).toBe("b\u0000");
    expect(pinOptions([{ id: "a", name: "Alpha", models: ["a1"] }]).options[0]!.label).toBe("a1");
  });
});

test("providers from outside input: one without an id is left out, one without a name goes by its id", () => {
  const answer = {
    providers: [
      { id: "p-home", name: "", models: ["m-1", 2, "m-2"], is_default: true },
      { id: "p-lab", name: "Lab", models: "m-3" },
      { name: "No id", models: ["m-4"] },
      "p-text",
    ],
  };
  expect(readProviders(answer)).toEqual([
    { id: "p-home", name: "p-home", models: ["m-1", "m-2"], is_default: true },
    { id: "p-lab", name: "Lab", models: [], is_default: false },
  ]);
  expect(readProviders([{ id: "p-bare" }])).toEqual([]);
});
