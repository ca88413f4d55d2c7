import { describe, expect, test } from "vitest";
import { operationInventory } from "./operationInventory";
import { matchRoute, routeMethods, routeParameters, routes } from "./routes.js";

const inventoried = Object.entries(operationInventory).flatMap(([group, names]) =>
  names.split(" ").map((name) => ({ group, name })),
);

describe("the route table", () => {
  test("holds every inventoried operation in its group, and nothing else", () => {
    expect(Object.keys(routes).sort()).toEqual(inventoried.map((entry) => entry.name).sort());
    const misplaced = inventoried.filter(({ group, name }) => routes[name]?.group !== group);
    expect(misplaced).toEqual([]);
  });

  test("files each route under the first segment of its path", () => {
    const wrong = Object.entries(routes)
      .filter(([, route]) => (route.path ? `/${route.path.split("/")[1]}` : "") !== route.group)
      .map(([name]) => name);
    expect(wrong).toEqual([]);
  });

  test("writes well-formed routes", () => {
    for (const [name, route] of Object.entries(routes)) {
      if (route.kind === "local") {
        expect(route.path, name).toBeUndefined();
        continue;
      }
      expect(route.method, name).toMatch(/^(GET|POST|PUT|PATCH|DELETE)$/);
      expect(route.path, name).toMatch(/^(\/([a-z][a-z-]*|\{\w+\}))+$/);
      const parameters = routeParameters(route.path!);
      expect(new Set(parameters).size, name).toBe(parameters.length);
      const query = [...(route.query ?? []), ...(route.alternate?.query ?? [])];
      expect(query.filter((member) => parameters.includes(member)), name).toEqual([]);
      for (const member of Object.keys(route.fixedQuery ?? {})) expect(route.query, name).toContain(member);
    }
  });

  test("gives each request one operation, apart from an agent's twin of the user's own and a file's two readings", () => {
    const owners = new Map<string, string[]>();
    for (const [name, route] of Object.entries(routes)) {
      for (const method of routeMethods(route)) {
        const key = `${method} ${route.path!.replace(/\{\w+\}/g, "{}")}`;
        owners.set(key, [...(owners.get(key) ?? []), name]);
      }
    }
    const shared = [...owners.values()].filter((names) => names.length > 1);
    for (const names of shared) {
      const kinds = names.map((name) => routes[name]!);
      const twins = kinds.filter((route) => route.agentHeader).length === 1;
      const readings = kinds.every((route) => route.kind === "media" || route.kind === "download");
      expect(names.length === 2 && (twins || readings), names.join(", ")).toBe(true);
    }
  });
});

describe("matching a request to its operation", () => {
  test.each<[string, string, string | null, Record<string, string>?]>([
    ["GET", "/agents/a%2F1", "getAgent", { agent: "a/1" }],
    ["PATCH", "/agents/a1/routine/keeps-watch", "setKeepsWatch", { agent: "a1" }],
    ["PATCH", "/agents/a1/routine/r7", "patchRoutine", { agent: "a1", item: "r7" }],
    ["DELETE", "/mcp/servers/m1/grants/all", "setMcpLater", { server: "m1" }],
    ["DELETE", "/mcp/servers/m1/grants/a1", "deleteMcpGrant", { server: "m1", agent: "a1" }],
    ["POST", "/admin/teams", "createTeam", {}],
    ["GET", "/processes", "listProcesses", {}],
    ["GET", "/me/team-calendars/requests/q1", "teamCalendar.request", { request: "q1" }],
    ["PUT", "/agents/a1", null],
    ["GET", "/agents/a1/nothing", null],
    ["GET", "/agents/%E0%A4%A", null],
  ])("%s %s", (method, path, name, parameters) => {
    const match = matchRoute(method, path);
    expect(match?.name ?? null).toBe(name);
    if (name !== null) expect(match!.parameters).toEqual(parameters);
  });
});
