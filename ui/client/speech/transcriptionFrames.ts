import { isPlainObject } from "../kit/isPlainObject";

export type TranscriptionFrame =
  | { type: "partial"; text: string; committed: string }
  | { type: "final"; text: string }
  | { type: "error"; refusal: string | null };

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/**
 * The allowance refusal an error frame carries, read as the REST client reads one: the
 * code "ALLOWANCE_EXHAUSTED" at the top or inside "detail", the message beside it.
 */
function allowanceRefusal(frame: Record<string, unknown>): string | null {
  const inner = isPlainObject(frame.detail) ? frame.detail : {};
  const code = typeof frame.code === "string" ? frame.code : inner.code;
  if (code !== "ALLOWANCE_EXHAUSTED") return null;
  return text(frame.message) || text(inner.message);
}

/** One JSON text frame of the transcription socket, or null when it is none of ours. */
export function readTranscriptionFrame(data: unknown): TranscriptionFrame | null {
  if (typeof data !== "string") return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(data);
  } catch {
    return null;
  }
  if (!isPlainObject(parsed)) return null;
  switch (parsed.type) {
    case "partial":
      return { type: "partial", text: text(parsed.text), committed: text(parsed.committed) };
    case "final":
      return { type: "final", text: text(parsed.text) };
    case "error":
      return { type: "error", refusal: allowanceRefusal(parsed) };
    default:
      return null;
  }
}

/** The sample rate a WAV file states in its "fmt " chunk, or null when it has none. */
export function wavSampleRate(bytes: Uint8Array): number | null {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const tag = (at: number) => String.fromCharCode(...bytes.subarray(at, at + 4));
  if (bytes.byteLength < 12 || tag(0) !== "RIFF" || tag(8) !== "WAVE") return null;
  let at = 12;
  while (at + 8 <= bytes.byteLength) {
    const size = view.getUint32(at + 4, true);
    if (tag(at) === "fmt ") return at + 16 <= bytes.byteLength ? view.getUint32(at + 12, true) : null;
    at += 8 + size + (size % 2);
  }
  return null;
}

/**
 * Sends "finalize" and waits up to `ms` for the final text; null on time-out or when the
 * send fails. `hold` receives the finisher (the socket's final frame or its closing calls
 * it) and then null once the wait is over.
 */
export function finalizeAndWait(
  socket: WebSocket,
  ms: number,
  hold: (finish: ((text: string | null) => void) | null) => void,
): Promise<string | null> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => finish(null), ms);
    const finish = (text: string | null) => {
      clearTimeout(timer);
      hold(null);
      resolve(text);
    };
    hold(finish);
    try {
      socket.send(JSON.stringify({ op: "finalize" }));
    } catch {
      finish(null);
    }
  });
}

/**
 * Lets go of a transcription socket without hearing from it again: its handlers are
 * detached first, so a late frame or close cannot reach an owner that has moved on.
 */
export function dropTranscriptionSocket(socket: WebSocket | null): void {
  if (!socket) return;
  socket.onmessage = null;
  socket.onclose = null;
  try {
    socket.close();
  } catch {
    // Already closed.
  }
}
