import { currentLanguage } from "../i18n/currentLanguage";

/** The one way out of the web client: every request and socket goes through it. */
export interface Transport {
  fetch(url: string, init?: RequestInit): Promise<Response>;
  /** Called with `new` and a path beginning "/", not a full URL. */
  WebSocket: new (path: string) => WebSocket;
}

function pageSocketUrl(path: string): string {
  const scheme = window.location.protocol === "https:" ? "wss:" : "ws:";
  return `${scheme}//${window.location.host}${path}`;
}

// A constructor that hands back the page's own socket, so callers can keep
// writing `new transport.WebSocket(path)` whichever transport is installed.
const PageWebSocket = function (path: string) {
  return new window.WebSocket(pageSocketUrl(path));
} as unknown as Transport["WebSocket"];

const pageTransport: Transport = {
  fetch: (url, init) => window.fetch(url, init),
  WebSocket: PageWebSocket,
};

let current: Transport = pageTransport;

/** Replaces the transport; the desktop does this once, before anything renders. */
export function setTransport(transport: Transport): void {
  current = transport;
}

const LANGUAGE_HEADER = "Accept-Language";

function hasHeader(names: Iterable<string>): boolean {
  for (const name of names) if (name.toLowerCase() === "accept-language") return true;
  return false;
}

/** A copy of the caller's headers with the language added, in the caller's own form. */
function withLanguage(headers: HeadersInit | undefined, language: string): HeadersInit | undefined {
  if (headers instanceof Headers) {
    if (headers.has(LANGUAGE_HEADER)) return headers;
    const copy = new Headers(headers);
    copy.set(LANGUAGE_HEADER, language);
    return copy;
  }
  if (Array.isArray(headers)) {
    if (hasHeader(headers.map(([name]) => name))) return headers;
    return [...headers, [LANGUAGE_HEADER, language]];
  }
  const record = (headers ?? {}) as Record<string, string>;
  if (hasHeader(Object.keys(record))) return headers;
  return { ...record, [LANGUAGE_HEADER]: language };
}

/**
 * The transport in force right now. Its fetch tells the server the interface
 * language unless the caller already did, without touching the caller's init.
 */
export function getTransport(): Transport {
  const transport = current;
  return {
    fetch: (url, init = {}) =>
      transport.fetch(url, { ...init, headers: withLanguage(init.headers, currentLanguage()) }),
    WebSocket: transport.WebSocket,
  };
}
