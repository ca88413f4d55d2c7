import { translateDesktop } from "../i18n/translateDesktop";
import { base64ToBytes, bytesToBase64 } from "./base64";
import { bodyBytes } from "./bodyBytes";
import { callAgent, errorText, type BridgeCommands, type ReplyObject } from "./bridgeCommands";
import type { AgentEvent, EdgeEventHub } from "./edgeEventHub";
import { nextId, splitAddress } from "./requestIds";
import { isPlainObject } from "../../client/kit/isPlainObject";

/** Bodies longer than this are staged slice by slice; no agent line carries more. */
export const STAGING_LIMIT = 8 * 1024 * 1024;

const WITHOUT_BODY = new Set([101, 204, 205, 304]);
/** The statuses the page's fetch treats as redirects. */
const REDIRECTS = new Set([301, 302, 303, 307, 308]);
const ABORTED = "The call was aborted.";

function errorResponse(status: number, detail: string): Response {
  return new Response(JSON.stringify({ detail }), { status, headers: { "Content-Type": "application/json" } });
}

function abortError(): DOMException {
  return new DOMException(ABORTED, "AbortError");
}

function plainHeaders(init: HeadersInit | undefined): Record<string, string> {
  const headers: Record<string, string> = {};
  new Headers(init).forEach((value, name) => {
    headers[name] = value;
  });
  return headers;
}

// The agent's headers, one by one: a name the page refuses must not sink the response.
function responseHeaders(value: unknown): Headers {
  const headers = new Headers();
  const entries: [string, unknown][] = Array.isArray(value)
    ? value.filter((pair): pair is [string, unknown] => Array.isArray(pair) && typeof pair[0] === "string")
    : isPlainObject(value)
      ? Object.entries(value)
      : [];
  for (const [name, content] of entries) {
    try {
      headers.append(name, String(content));
    } catch {
      // Not a valid header name or value: left out.
    }
  }
  return headers;
}

// A byte stream where the engine has them (readers may bring their own buffer), else an
// ordinary stream of byte chunks.
function bodyStream(source: UnderlyingDefaultSource<Uint8Array>): ReadableStream<Uint8Array> {
  try {
    return new ReadableStream({ ...source, type: "bytes" } as unknown as UnderlyingByteSource) as ReadableStream<Uint8Array>;
  } catch {
    return new ReadableStream<Uint8Array>(source);
  }
}

/**
 * A chunk's bytes: the shell hands large ones over already decoded, as "data" (null when
 * they were lost on the way); the rest come as the agent sent them, in "data_base64",
 * whose absence counts as empty. Null when the bytes cannot be had.
 */
function chunkBytes(event: AgentEvent): Uint8Array | null {
  // By its tag rather than instanceof, which a Uint8Array made in another realm fails.
  if (Object.prototype.toString.call(event.data) === "[object Uint8Array]") return event.data as Uint8Array;
  if (event.data === null) return null;
  if (event.data_base64 === undefined) return new Uint8Array(0);
  if (typeof event.data_base64 !== "string") return null;
  try {
    return base64ToBytes(event.data_base64);
  } catch {
    return null;
  }
}

/** The page's fetch, carried by the agent: "ovra.http" out, chunk and end events back. */
export function createBridgedFetch(commands: BridgeCommands, hub: EdgeEventHub) {
  return async function bridgedFetch(address: string, options: RequestInit = {}): Promise<Response> {
    // Only the page's own paths travel this way: an absolute address, one that names
    // another host ("//host"), or a Request object would be sent somewhere else, or lose
    // what it carries.
    if (typeof address !== "string" || !address.startsWith("/") || address.startsWith("//")) {
      throw new TypeError("The bridge carries only the page's own paths.");
    }
    const id = nextId("h");
    const [path, query] = splitAddress(address);
    const signal = options.signal ?? null;
    if (signal?.aborted) throw abortError();

    const headers = plainHeaders(options.headers);
    const body = await bodyBytes(options.body);
    if (body.type !== null && (body.type.startsWith("multipart/") || !("content-type" in headers))) {
      headers["content-type"] = body.type;
    }
    // Nothing is listening yet, so an abort while the body was read is seen here.
    if (signal?.aborted) throw abortError();

    await hub.start();
    if (signal?.aborted) throw abortError();

    let finished = false;
    let discard = false;
    let controller!: ReadableStreamDefaultController<Uint8Array>;
    let abortWaiter: ((error: DOMException) => void) | null = null;
    const onAbort = () => {
      if (finished) return;
      void callAgent(commands, "ovra.http.cancel", { request: id });
      finish();
      const error = abortError();
      controller.error(error);
      abortWaiter?.(error);
    };
    const finish = () => {
      finished = true;
      hub.removeRequest(id);
      signal?.removeEventListener("abort", onAbort);
    };

    const stream = bodyStream({
      start(streamController) {
        controller = streamController;
      },
      cancel() {
        if (finished) return;
        void callAgent(commands, "ovra.http.cancel", { request: id });
        finish();
      },
    });

    // Registered before anything is sent, so no chunk can come too early.
    hub.addRequest(id, (event: AgentEvent) => {
      if (finished) return;
      if (event.event === "ovra.http.chunk") {
        if (discard) return;
        const bytes = chunkBytes(event);
        if (bytes === null) {
          // A chunk that does not decode is lost, so the body can never be whole: it fails.
          void callAgent(commands, "ovra.http.cancel", { request: id });
          finish();
          controller.error(new TypeError("A part of the reply did not decode."));
          return;
        }
        if (bytes.length > 0) controller.enqueue(bytes);
      } else if (event.event === "ovra.http.end") {
        finish();
        if (event.error !== undefined && event.error !== null) controller.error(new TypeError(String(event.error)));
        else controller.close();
      }
    });
    signal?.addEventListener("abort", onAbort);

    // An abort while waiting for the agent fails the call at once, as the page's fetch does.
    const aborted = new Promise<never>((_, reject) => {
      abortWaiter = reject;
    });
    aborted.catch(() => {});
    const untilAborted = <T>(call: Promise<T>) => Promise.race([call, aborted]);

    const request: ReplyObject = {
      request: id,
      method: (options.method ?? "GET").toUpperCase(),
      path,
      query,
      headers,
    };

    const bytes = body.bytes;
    if (bytes !== null && bytes.length > STAGING_LIMIT) {
      for (let start = 0; start < bytes.length; start += STAGING_LIMIT) {
        const slice = bytes.subarray(start, start + STAGING_LIMIT);
        const staged = await untilAborted(
          callAgent(commands, "ovra.http.body", { request: id, data_base64: bytesToBase64(slice) }),
        );
        if (staged.ok === false) {
          finish();
          const text = errorText(staged, "");
          return errorResponse(text.includes("too large") ? 413 : 502, text || translateDesktop("desktop.connection.notSent"));
        }
      }
      request.body_staged = true;
    } else if (bytes !== null) {
      request.body_base64 = bytesToBase64(bytes);
    }

    let reply = await untilAborted(callAgent(commands, "ovra.http", request));
    if (reply.ok === false && typeof reply.confirm === "string") {
      reply = await untilAborted(confirmed(commands, request));
      if (reply.cancelled === true) {
        finish();
        return errorResponse(499, "Cancelled");
      }
    }
    if (reply.ok === false) {
      void callAgent(commands, "ovra.http.cancel", { request: id });
      finish();
      return errorResponse(502, errorText(reply, translateDesktop("desktop.connection.unreachable")));
    }

    const status = Number(reply.status);
    // The agent never follows a redirect; a caller that refuses them (an approval's
    // decision, which must reach only the address it was meant for) gets the failure the
    // page's own fetch gives, and the rest of the reply is not waited for.
    if (options.redirect === "error" && REDIRECTS.has(status)) {
      void callAgent(commands, "ovra.http.cancel", { request: id });
      finish();
      throw new TypeError("The reply was a redirect, which this call refuses.");
    }
    const noBody = WITHOUT_BODY.has(status);
    let response: Response;
    try {
      response = new Response(noBody ? null : stream, {
        status,
        headers: responseHeaders(reply.headers),
      });
    } catch {
      // A status the page cannot represent (101 among them, outside 200 to 599): the call
      // gave no answer a page could use.
      void callAgent(commands, "ovra.http.cancel", { request: id });
      finish();
      return errorResponse(502, translateDesktop("desktop.connection.unreachable"));
    }
    if (noBody) discard = true;
    return response;
  };
}

async function confirmed(commands: BridgeCommands, request: ReplyObject): Promise<ReplyObject> {
  try {
    const reply = await commands.ovraHttpConfirmed(request);
    return isPlainObject(reply) ? reply : {};
  } catch {
    return { ok: false };
  }
}
