import type { Transport } from "../client/api/transport";

// A scripted stand-in for the server behind the transport seam, for tests.

export interface SentRequest {
  url: string;
  init: RequestInit;
  headers: Headers;
}

export type Script = (request: SentRequest, index: number) => Response | Promise<Response>;

export function fakeTransport(script: Script): { transport: Transport; sent: SentRequest[] } {
  const sent: SentRequest[] = [];
  const transport: Transport = {
    fetch: async (url, init = {}) => {
      const request = { url, init, headers: new Headers(init.headers) };
      sent.push(request);
      return script(request, sent.length - 1);
    },
    WebSocket: class {
      constructor() {
        throw new Error("no sockets in this test");
      }
    } as unknown as Transport["WebSocket"],
  };
  return { transport, sent };
}

export function jsonReply(status: number, body: unknown, statusText = ""): Response {
  return new Response(JSON.stringify(body), {
    status,
    statusText,
    headers: { "Content-Type": "application/json" },
  });
}

export function textReply(status: number, text: string | null, statusText = ""): Response {
  return new Response(text, { status, statusText });
}

export function deferred<T = void>(): { promise: Promise<T>; resolve: (value: T) => void } {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => {
    resolve = done;
  });
  return { promise, resolve };
}
