/** A spoken part is one WAV file; anything near this size is a corrupt or hostile stream. */
export const MAX_SPEECH_FRAME = 16 * 1024 * 1024;

const HEADER = 4;

/** Bytes received but not yet handed out, kept as the chunks they came in. */
class ByteQueue {
  private chunks: Uint8Array[] = [];
  length = 0;

  push(chunk: Uint8Array): void {
    if (chunk.byteLength === 0) return;
    this.chunks.push(chunk);
    this.length += chunk.byteLength;
  }

  take(count: number): Uint8Array<ArrayBuffer> {
    const out = new Uint8Array(count);
    let filled = 0;
    while (filled < count) {
      const head = this.chunks[0]!;
      const wanted = Math.min(count - filled, head.byteLength);
      out.set(head.subarray(0, wanted), filled);
      filled += wanted;
      if (wanted === head.byteLength) this.chunks.shift();
      else this.chunks[0] = head.subarray(wanted);
    }
    this.length -= count;
    return out;
  }
}

/**
 * Splits a speech stream into its parts: each frame is a 32-bit big-endian
 * length and that many bytes of WAV. A partial frame at the end is dropped; a
 * length over the cap ends the stream with an error instead of buffering it.
 */
export async function* speechFrames(body: ReadableStream<Uint8Array>): AsyncGenerator<Blob> {
  const reader = body.getReader();
  const queue = new ByteQueue();
  let frameLength: number | null = null;
  let finished = false;
  try {
    for (;;) {
      if (frameLength === null && queue.length >= HEADER) {
        const header = queue.take(HEADER);
        frameLength = new DataView(header.buffer).getUint32(0, false);
        if (frameLength > MAX_SPEECH_FRAME) {
          throw new Error(`TTS stream error: a part of ${frameLength} bytes is over the limit`);
        }
      }
      if (frameLength !== null && queue.length >= frameLength) {
        const frame = queue.take(frameLength);
        frameLength = null;
        if (frame.byteLength > 0) yield new Blob([frame], { type: "audio/wav" });
        continue;
      }
      const { done, value } = await reader.read();
      if (done) {
        finished = true;
        return;
      }
      queue.push(value);
    }
  } finally {
    // Stopped early (an error, or the listener stopped listening): tell the
    // sender, so it stops producing speech nobody will hear.
    if (!finished) await reader.cancel().catch(() => undefined);
    reader.releaseLock();
  }
}
