// @vitest-environment node
import { describe, expect, test } from "vitest";
import { useStandInServer } from "../testing/standInServer";

const stand = useStandInServer();

async function call(method: string, path: string, body?: unknown) {
  const init: RequestInit = { method, headers: { "Content-Type": "application/json" } };
  if (body !== undefined) init.body = JSON.stringify(body);
  const response = await fetch(`${stand.server.origin}/api${path}`, init);
  const text = await response.text();
  return { status: response.status, body: text === "" ? undefined : JSON.parse(text) };
}

const priceOf = async (model: string) =>
  (await call("GET", "/usage/prices")).body.models.find((row: { model: string }) => row.model === model);

describe("prices", () => {
  test("a cleared field reads back cleared, a free price stays a price, and a field left out is kept", async () => {
    const path = "/usage/prices/models/provider-cloud/gpt-4.1";
    expect(await priceOf("gpt-4.1")).toMatchObject({ cached_input: 500_000, priced: true });
    await call("PUT", path, { input: 0, output: 8_000_000, cached_input: null, markup_bp: 1250 });
    expect(await priceOf("gpt-4.1")).toMatchObject({ input: 0, cached_input: null, markup_bp: 1250, priced: true });
    await call("PUT", path, { input: 0, output: 8_000_000, markup_bp: null });
    expect(await priceOf("gpt-4.1")).toMatchObject({ markup_bp: null });
    for (const body of [{ input: 1.5, output: 1 }, { input: -1, output: 1 }, { input: null, output: 1 }]) {
      expect((await call("PUT", path, body)).status, JSON.stringify(body)).toBe(422);
    }
  });
});

describe("switches on the control surface", () => {
  test("usage off answers enabled false to every usage read", async () => {
    await stand.server.controls.usage(false);
    for (const path of ["/usage/me", "/usage/prices", "/usage/people/user-ben/periods", "/usage/people/user-ben/report"]) {
      expect((await call("GET", path)).body, path).toEqual({ enabled: false });
    }
  });

  test("a member sees no people and no prices, and a reset makes the demo person an administrator again", async () => {
    await stand.server.controls.role("member");
    expect((await call("GET", "/me")).body.role).toBe("member");
    expect((await call("GET", "/admin/users")).status).toBe(403);
    expect((await call("GET", "/usage/prices")).status).toBe(403);
    await stand.server.controls.reset();
    expect((await call("GET", "/admin/users")).status).toBe(200);
  });
});

describe("people", () => {
  const refusals: [string, string, string, unknown, number][] = [
    ["disabling oneself", "PATCH", "/admin/users/user-ana", { disabled: true }, 403],
    ["a limit above 100", "PATCH", "/admin/users/user-ben", { team_create_limit: 101 }, 422],
    ["the package the person already has", "PUT", "/usage/people/user-ben/package", { package_id: "package-starter" }, 409],
    ["an archived package", "PUT", "/usage/people/user-ben/package", { package_id: "package-old" }, 422],
    ["a grant of nothing", "POST", "/usage/people/user-ben/grants", { amount: 0, note: "" }, 422],
    ["a grant to someone without a package", "POST", "/usage/people/user-cleo/grants", { amount: 1, note: "" }, 422],
    ["a person added twice", "POST", "/admin/users", { email: "ben@example.org", display_name: "Ben", password: "long enough" }, 409],
  ];
  test.each(refusals)("%s is refused", async (_name, method, path, body, status) => {
    expect((await call(method, path, body)).status).toBe(status);
  });

  test("an assigned package starts a new period, and the report follows it", async () => {
    const assigned = await call("PUT", "/usage/people/user-cleo/package", { package_id: "package-team" });
    const periods = (await call("GET", "/usage/people/user-cleo/periods")).body;
    expect(periods.package.name).toBe("Team");
    expect(periods.current.start).toBe(assigned.body.period_start);
  });
});

test("voice rules are checked one problem per rule, and a rule with a problem is not saved", async () => {
  const rules = [
    { who: "profile-ana", answer: { agents: ["agent-ovra"], default: "agent-gone", memory: "normal" } },
    { who: "unknown", ignore: true },
    { who: "unknown", ignore: true },
  ];
  const checked = await call("POST", "/edge/computers/computer-desk/voice-rules/check", { rules });
  expect(checked.body.problems).toEqual(["has a default agent that does not answer", "", "repeats a voice an earlier rule already decides"]);
  expect((await call("PUT", "/edge/computers/computer-desk/voice-rules", { rules, idle_minutes: 10 })).status).toBe(422);
  expect((await call("PUT", "/edge/computers/computer-desk/voice-rules", { rules: rules.slice(1, 2), idle_minutes: 1441 })).status).toBe(422);
});
