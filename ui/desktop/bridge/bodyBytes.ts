import { encodeMultipart } from "./multipart";

export interface BodyBytes {
  bytes: Uint8Array | null;
  /** The content type the body implies, when it implies one. */
  type: string | null;
}

const tag = (value: unknown) => Object.prototype.toString.call(value);

/** A request body as bytes for the agent; fails before anything is sent for other kinds. */
export async function bodyBytes(body: unknown): Promise<BodyBytes> {
  if (body === undefined || body === null) return { bytes: null, type: null };
  if (typeof FormData !== "undefined" && body instanceof FormData) return encodeMultipart(body);
  if (typeof body === "string") return { bytes: new TextEncoder().encode(body), type: null };
  if (typeof Blob !== "undefined" && body instanceof Blob) {
    return { bytes: new Uint8Array(await body.arrayBuffer()), type: body.type || null };
  }
  if (tag(body) === "[object ArrayBuffer]") return { bytes: new Uint8Array((body as ArrayBuffer).slice(0)), type: null };
  if (ArrayBuffer.isView(body)) {
    // A copy of the view's window, so a caller reusing its buffer cannot change what is sent.
    return { bytes: new Uint8Array(body.buffer, body.byteOffset, body.byteLength).slice(), type: null };
  }
  if (typeof URLSearchParams !== "undefined" && body instanceof URLSearchParams) {
    return { bytes: new TextEncoder().encode(body.toString()), type: "application/x-www-form-urlencoded;charset=UTF-8" };
  }
  throw new TypeError("A body this transport cannot send.");
}
