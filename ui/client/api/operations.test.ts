import { beforeEach, describe, expect, test, vi } from "vitest";
import { fakeTransport, jsonReply } from "../../testing/fakeTransport";
import { operationInventory } from "../../testing/operationInventory";
import { matchRoute, routeParameters, routes } from "./routes.js";

type Operation = ((...args: unknown[]) => unknown) & { routeName?: string };

async function load() {
  vi.resetModules();
  const transport = await import("./transport");
  const fake = fakeTransport(() => jsonReply(200, {}));
  transport.setTransport(fake.transport);
  const { apiClient } = await import("./apiClient");
  return { ...fake, api: apiClient };
}

/** The client's operations by their inventory names: nested groups as "group.operation". */
function operationsOf(api: object): Map<string, Operation> {
  const found = new Map<string, Operation>();
  for (const [key, value] of Object.entries(api)) {
    if (typeof value === "function") found.set(key, value as Operation);
    else for (const [inner, fn] of Object.entries(value as object)) found.set(`${key}.${inner}`, fn as Operation);
  }
  return found;
}

const inventoried = Object.values(operationInventory).flatMap((names) => names.split(" "));

// Calls whose arguments must be of one kind; the others take placeholder texts "a0", "a1", ….
const argumentsOf: Record<string, unknown[]> = {
  settleApproval: ["a0", "approve"],
  transcribeRaw: [new Blob([new Uint8Array(2)])],
  terminalWsUrl: [{ sessionId: "a0" }],
  listProcesses: [{ sessionId: "a0" }],
};

beforeEach(() => {
  localStorage.clear();
  URL.createObjectURL = () => "blob:test";
  URL.revokeObjectURL = () => undefined;
  // Downloads click a link; the test environment cannot follow it.
  HTMLAnchorElement.prototype.click = () => undefined;
});

describe("the client", () => {
  test("offers every inventoried operation, and nothing else", async () => {
    const { api } = await load();
    expect([...operationsOf(api).keys()].sort()).toEqual([...inventoried].sort());
  });

  test("builds each operation from the route of its own name", async () => {
    const { api } = await load();
    const strays = [...operationsOf(api)].filter(([name, fn]) => fn.routeName !== name).map(([name]) => name);
    expect(strays).toEqual([]);
  });

  test("sends each operation's request to its route, with its arguments as the path parameters in order", async () => {
    const { api, sent } = await load();
    const wrong: string[] = [];
    for (const [name, fn] of operationsOf(api)) {
      const route = routes[name]!;
      if (route.kind === "local") continue;
      const args = argumentsOf[name] ?? ["a0", "a1", "a2", "a3", "a4", "a5"];
      const before = sent.length;
      let result = fn(...args);
      let address: string;
      if (route.kind === "socket") {
        address = result as string;
      } else {
        if (result && typeof result === "object" && Symbol.asyncIterator in result) {
          result = (async () => {
            for await (const part of result as AsyncIterable<unknown>) void part;
          })();
        }
        await result;
        if (sent.length !== before + 1) {
          wrong.push(`${name}: sent ${sent.length - before} requests`);
          continue;
        }
        address = sent[before]!.url;
      }
      const method = route.kind === "socket" ? "GET" : (sent[before]!.init.method ?? "GET");
      const path = address.replace(/^\/api/, "").replace(/\?.*$/, "");
      const match = matchRoute(method, path);
      const sameRoute = match !== null && match.route.path === route.path && match.route.method === route.method;
      const expected = args
        .flatMap((arg) => (arg && typeof arg === "object" && !(arg instanceof Blob) ? Object.values(arg) : [arg]))
        .filter((arg): arg is string => typeof arg === "string");
      const parameters = routeParameters(route.path!);
      const given = match ? parameters.map((parameter) => match.parameters[parameter]) : [];
      if (!sameRoute) wrong.push(`${name}: ${method} ${address} is ${match?.name ?? "no route"}`);
      else if (route.agentHeader) {
        if (sent[before]!.headers.get("X-Ovra-Agent") !== "a0") wrong.push(`${name}: the agent is not named`);
      } else if (JSON.stringify(given) !== JSON.stringify(expected.slice(0, parameters.length))) {
        wrong.push(`${name}: parameters ${given.join(", ")}`);
      }
    }
    expect(wrong).toEqual([]);
  });
});
