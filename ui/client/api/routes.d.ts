export type RouteMethod = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";
export type RouteKind = "json" | "upload" | "media" | "download" | "stream" | "socket" | "local";

/** One platform call; see routes.js for what each member means. */
export interface Route {
  readonly group: string;
  readonly method?: RouteMethod;
  readonly path?: string;
  readonly query?: readonly string[];
  readonly fixedQuery?: Readonly<Record<string, string>>;
  readonly alsoMethods?: readonly RouteMethod[];
  readonly alternate?: { readonly path: string; readonly query?: readonly string[] };
  readonly body?: string;
  readonly kind: RouteKind;
  readonly cache?: RequestCache;
  readonly agentHeader?: boolean;
  readonly administrator?: boolean;
  readonly note?: string;
}

export interface RouteMatch {
  readonly name: string;
  readonly route: Route;
  readonly parameters: Readonly<Record<string, string>>;
}

export declare const routes: Readonly<Record<string, Route>>;
export declare function routeParameters(template: string): string[];
export declare function routeMethods(route: Route): RouteMethod[];
export declare function matchRoute(method: string, path: string): RouteMatch | null;
