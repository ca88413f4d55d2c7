import type { IncomingMessage, ServerResponse } from "node:http";

// Small helpers shared by the REST routes, the speech routes and the control surface.

/** Bodies above this are refused: nothing the client sends to the stand-in is larger. */
export const BODY_LIMIT = 64 * 1024 * 1024;

export class HttpFailure extends Error {
  constructor(
    readonly status: number,
    readonly detail: string,
    readonly code?: string,
  ) {
    super(detail);
  }
}

export interface Reply {
  status: number;
  body?: unknown;
  headers?: Record<string, string>;
  /** Raw bytes instead of JSON. */
  bytes?: Buffer;
}

export function readBody(request: IncomingMessage): Promise<Buffer> {
  return new Promise((done, fail) => {
    const chunks: Buffer[] = [];
    let size = 0;
    request.on("data", (chunk: Buffer) => {
      size += chunk.length;
      if (size > BODY_LIMIT) {
        fail(new HttpFailure(413, "Request body too large"));
        request.destroy();
        return;
      }
      chunks.push(chunk);
    });
    request.on("end", () => done(Buffer.concat(chunks)));
    request.on("error", fail);
  });
}

/** The JSON body of a request: undefined when empty, a 400 when malformed. */
export function parseJson(bytes: Buffer): unknown {
  if (bytes.length === 0) return undefined;
  try {
    return JSON.parse(bytes.toString("utf8"));
  } catch {
    throw new HttpFailure(400, "Malformed JSON body");
  }
}

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** A 200 reply carrying `body` as JSON; every handler answers through it. */
export const ok = (body: unknown): Reply => ({ status: 200, body });

/** The request's JSON body when it is an object, else a 400. */
export function objectBody(call: { body: unknown }): Record<string, unknown> {
  if (!isPlainObject(call.body)) throw new HttpFailure(400, "Expected a JSON object");
  return call.body;
}

/** A text field of a body; absent is allowed only when not required, any other type is a 422. */
export function text(body: Record<string, unknown>, key: string, required = true): string | undefined {
  const value = body[key];
  if (value === undefined && !required) return undefined;
  if (typeof value !== "string") throw new HttpFailure(422, `"${key}" must be text`);
  return value;
}

export function send(response: ServerResponse, reply: Reply): void {
  if (response.headersSent || response.destroyed) return;
  const headers: Record<string, string> = { "Cache-Control": "no-store", ...reply.headers };
  if (reply.bytes) {
    response.writeHead(reply.status, headers).end(reply.bytes);
    return;
  }
  if (reply.body === undefined || reply.status === 204) {
    response.writeHead(reply.status, headers).end();
    return;
  }
  headers["Content-Type"] ??= "application/json";
  response.writeHead(reply.status, headers).end(JSON.stringify(reply.body));
}

export function failureReply(failure: HttpFailure): Reply {
  const body: Record<string, unknown> = { detail: failure.detail };
  if (failure.code) body.code = failure.code;
  return { status: failure.status, body };
}

/** Reads one cookie from a request's Cookie header. */
export function cookie(request: IncomingMessage, name: string): string | undefined {
  for (const part of (request.headers.cookie ?? "").split(";")) {
    const [key, ...rest] = part.trim().split("=");
    if (key === name) return rest.join("=");
  }
  return undefined;
}

/** The first part of a multipart form with this field name. */
export function multipartPart(contentType: string | undefined, body: Buffer, field: string): { filename: string; data: Buffer } | null {
  return multipartParts(contentType, body, field)[0] ?? null;
}

/** Every part of a multipart form with this field name, in order. */
export function multipartParts(contentType: string | undefined, body: Buffer, field: string): { filename: string; data: Buffer }[] {
  const boundary = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType ?? "");
  if (!boundary) throw new HttpFailure(400, "Expected a multipart form");
  const separator = Buffer.from(`--${boundary[1] ?? boundary[2]}`);
  const parts: { filename: string; data: Buffer }[] = [];
  let start = body.indexOf(separator);
  while (start !== -1) {
    const next = body.indexOf(separator, start + separator.length);
    if (next === -1) break;
    const part = body.subarray(start + separator.length + 2, next - 2);
    const headEnd = part.indexOf("\r\n\r\n");
    if (headEnd !== -1) {
      const head = part.subarray(0, headEnd).toString("utf8");
      const name = /name="([^"]*)"/.exec(head)?.[1];
      if (name === field) parts.push({ filename: /filename="([^"]*)"/.exec(head)?.[1] ?? "", data: part.subarray(headEnd + 4) });
    }
    start = next;
  }
  return parts;
}

/**
 * A file offered for saving: its bytes as they are, named after the last part of its
 * path (the name travels percent-encoded, so any character survives the header).
 */
export function fileDownload(path: string, bytes: Buffer): Reply {
  const name = path.split("/").pop() || "download";
  return {
    status: 200,
    bytes,
    headers: {
      "Content-Type": "application/octet-stream",
      "Content-Disposition": `attachment; filename*=UTF-8''${encodeURIComponent(name)}`,
    },
  };
}
