import { segment, withQuery, type PathParameter, type QueryValue } from "./apiPath";
import { apiMedia, apiRequest, apiUpload, downloadTo } from "./requestCore";
import type { Route, RouteMethod } from "./routes";
import { routeMethods, routes } from "./routes.js";

export type Id = PathParameter;
export type Body = Readonly<Record<string, unknown>>;
export type Query = Readonly<Record<string, QueryValue>>;

/** What one call adds to its route: the path parameters in the template's order, the query and the body. */
export interface Call {
  parameters?: readonly Id[];
  query?: Query;
  body?: unknown;
  /** One of the route's further methods instead of its first. */
  method?: RouteMethod;
  /** The route's second path (its own query) instead of the first. */
  alternate?: boolean;
  /** The administrator's form of the route, behind "/admin". */
  administrator?: boolean;
  /** The agent a home-file call acts for, sent in "X-Ovra-Agent". */
  agent?: Id;
}

/** Every operation carries the name of its route, so a check can hold the two together. */
export type Named<F> = F & { readonly routeName: string };

export function named<F extends (...args: never[]) => unknown>(routeName: string, fn: F): Named<F> {
  routeOf(routeName);
  return Object.assign(fn, { routeName });
}

export function routeOf(name: string): Route {
  const route = Object.prototype.hasOwnProperty.call(routes, name) ? routes[name] : undefined;
  if (!route) throw new Error(`No route is written for "${name}".`);
  return route;
}

/**
 * The request of one call: its method and its path under "/api" with the
 * query. Every parameter is checked and percent-encoded, query members the
 * route does not know are refused, and the route's fixed members are added.
 */
export function requestOf(name: string, call: Call = {}): { method: RouteMethod; path: string } {
  const route = routeOf(name);
  const method = call.method ?? route.method;
  if (!route.path || !method || !routeMethods(route).includes(method)) {
    throw new Error(`"${name}" is not sent as ${method ?? "a request"}.`);
  }
  const template = call.alternate && route.alternate ? route.alternate.path : route.path;
  const known = call.alternate && route.alternate ? route.alternate.query ?? [] : route.query ?? [];
  const parameters = call.parameters ?? [];
  let used = 0;
  let path = template.replace(/\{\w+\}/g, () => {
    if (used >= parameters.length) throw new TypeError(`"${name}" is missing a path parameter.`);
    return segment(parameters[used++]!);
  });
  if (used !== parameters.length) throw new TypeError(`"${name}" was given too many path parameters.`);
  const query = { ...call.query, ...route.fixedQuery };
  for (const member of Object.keys(query)) {
    if (!known.includes(member)) throw new TypeError(`"${name}" sends no query member "${member}".`);
  }
  if (call.administrator && route.administrator) path = `/admin${path}`;
  return { method, path: withQuery(path, query) };
}

function agentHeader(call: Call): HeadersInit | undefined {
  return call.agent === undefined ? undefined : { "X-Ovra-Agent": String(call.agent) };
}

/** Sends a JSON call of the route `name`. */
export function sendCall<T>(name: string, call: Call = {}, onUnauthorized?: () => void): Promise<T> {
  const { method, path } = requestOf(name, call);
  const route = routeOf(name);
  const init: RequestInit = { method };
  if (call.body !== undefined) init.body = JSON.stringify(call.body);
  if (route.cache) init.cache = route.cache;
  const headers = agentHeader(call);
  if (headers) init.headers = headers;
  return apiRequest<T>(path, init, onUnauthorized);
}

/**
 * Turns a call builder into a JSON operation of the route of the same name.
 * The builder runs inside the promise, so a refused parameter fails the call
 * before anything is sent. `R` is the reply the screens read; a caller may
 * name another. `check`, when given, reads the reply into that shape as it arrives.
 */
export function operation<R = unknown>(check?: (reply: unknown) => unknown) {
  return <A extends unknown[]>(name: string, build: (...args: A) => Call) =>
    named(name, async <T = R>(...args: A): Promise<T> => {
      const reply = await sendCall<T>(name, build(...args));
      return (check ? check(reply) : reply) as T;
    });
}

/** A JSON operation whose reply the screens read as given. */
export const op = operation();

/** A multipart upload of the route `name`, files as parts named "files". */
export function uploadCall<T>(
  name: string,
  call: Call,
  files: readonly Blob[],
  fields?: Readonly<Record<string, string>>,
): Promise<T> {
  return apiUpload<T>(requestOf(name, call).path, files, agentHeader(call), fields);
}

/** A media file of the route `name` as a blob. */
export function mediaCall(name: string, call: Call = {}): Promise<Blob> {
  return apiMedia(requestOf(name, call).path, agentHeader(call));
}

/** A file of the route `name`, offered as a download named after `fileName`. */
export function downloadCall(name: string, call: Call, fileName: string): Promise<void> {
  return downloadTo(requestOf(name, call).path, fileName, agentHeader(call));
}
