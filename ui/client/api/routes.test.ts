import { describe, expect, test } from "vitest";
import { operationInventory } from "../../testing/operationInventory";
import { matchRoute, routeMethods, routeParameters, routes } from "./routes.js";

const inventoried = Object.entries(operationInventory).flatMap(([group, names]) =>
  names.split(" ").map((name) => ({ group, name })),
);

// How many operations each part of the platform's interface has.
const groupSizes: Record<string, number> = {
  "/teams": 50, "/sessions": 29, "/channels": 26, "/agents": 24, "/mcp": 24, "/chats": 12, "/home": 12,
  "/usage": 12, "/admin": 10, "/whatsapp": 10, "/calendar": 9, "/mail": 9, "/workflows": 9, "/me": 8,
  "/credentials": 7, "/providers": 7, "/edge": 6, "/services": 6, "/decision-models": 5, "/tts": 5,
  "/connections": 4, "/inbox": 4, "/model-aliases": 4, "/approvals": 3, "/improvements": 3, "/templates": 3,
  "/transcribe": 3, "/voice": 3, "/work-sessions": 3, "/agent-dms": 2, "/nodes": 2, "/processes": 2,
  "/settings": 2, "/attachments": 1, "/deliverables": 1, "/dm-chat-view": 1, "/routing": 1, "/terminal": 1,
  "/threads": 1, "/unified-dms": 1, "/ws": 1, "": 1,
};

describe("the inventory", () => {
  test("gives each part of the interface its number of operations", () => {
    const sizes = Object.fromEntries(Object.entries(operationInventory).map(([group, names]) => [group, names.split(" ").length]));
    expect(sizes).toEqual(groupSizes);
  });
});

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
