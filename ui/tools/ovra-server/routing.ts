// Matches a request against the shared route table: each route's path template has
// parameters written as "{name}" or ":name", one path segment each.

export interface RouteEntry {
  method: string;
  path: string;
}

export interface RouteMatch {
  operation: string;
  params: Record<string, string>;
}

interface CompiledRoute {
  operation: string;
  method: string;
  segments: { literal?: string; parameter?: string }[];
}

function compile(operation: string, route: RouteEntry): CompiledRoute {
  const segments = route.path
    .split("?")[0]!
    .split("/")
    .filter((segment) => segment !== "")
    .map((segment) => {
      const braced = /^\{(\w+)\}$/.exec(segment);
      if (braced) return { parameter: braced[1]! };
      if (segment.startsWith(":")) return { parameter: segment.slice(1) };
      return { literal: segment };
    });
  return { operation, method: route.method.toUpperCase(), segments };
}

export class Router {
  private readonly routes: CompiledRoute[];

  constructor(table: Readonly<Record<string, RouteEntry>>) {
    // Literal segments win over parameters, so "/sessions/files" is not read as a session id.
    this.routes = Object.entries(table)
      .map(([operation, route]) => compile(operation, route))
      .sort((a, b) => literalWeight(b) - literalWeight(a));
  }

  /** The operation for a method and a path under "/api", or null for an unknown route. */
  match(method: string, path: string): RouteMatch | null {
    const segments = path.split("/").filter((segment) => segment !== "");
    for (const route of this.routes) {
      if (route.method !== method.toUpperCase() || route.segments.length !== segments.length) continue;
      const params: Record<string, string> = {};
      let matched = true;
      for (let index = 0; index < segments.length && matched; index += 1) {
        const want = route.segments[index]!;
        let got: string;
        try {
          got = decodeURIComponent(segments[index]!);
        } catch {
          return null;
        }
        if (want.literal !== undefined) matched = want.literal === got;
        else params[want.parameter!] = got;
      }
      if (matched) return { operation: route.operation, params };
    }
    return null;
  }

  /** Whether any route serves this path with another method (a 405 rather than a 404). */
  knowsPath(path: string): boolean {
    return ["GET", "POST", "PUT", "PATCH", "DELETE"].some((method) => this.match(method, path) !== null);
  }
}

function literalWeight(route: CompiledRoute): number {
  return route.segments.reduce((weight, segment, index) => weight + (segment.literal !== undefined ? 2 ** (16 - index) : 0), 0);
}
