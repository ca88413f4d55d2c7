/** One float sample (full scale ±1) as a 16-bit signed sample; NaN is silence. */
export function pcmSample(x: number): number {
  if (Number.isNaN(x)) return 0;
  return Math.max(-32768, Math.min(32767, Math.round(x * 32767)));
}

/**
 * Float samples as 16-bit signed little-endian PCM, the form the transcription socket and
 * upload take. Written through a DataView so the byte order never follows the machine's.
 */
export function toPcm16(samples: Float32Array): ArrayBuffer {
  const buffer = new ArrayBuffer(samples.length * 2);
  const view = new DataView(buffer);
  for (let i = 0; i < samples.length; i += 1) view.setInt16(i * 2, pcmSample(samples[i]!), true);
  return buffer;
}

/** Chunks joined into one array. */
export function joinChunks(chunks: readonly Float32Array[]): Float32Array {
  const total = chunks.reduce((sum, chunk) => sum + chunk.length, 0);
  const out = new Float32Array(total);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

/**
 * The audio a recording keeps for the upload fallback. In continuous dictation a
 * recording can run for as long as the person talks, so only the newest `maxSamples`
 * are kept (whole chunks, oldest dropped first); the upload is a fallback, and the
 * streamed text already holds what came before.
 */
export class KeptAudio {
  private chunks: Float32Array[] = [];
  private total = 0;

  constructor(readonly maxSamples: number) {}

  push(chunk: Float32Array): void {
    this.chunks.push(chunk);
    this.total += chunk.length;
    while (this.total > this.maxSamples && this.chunks.length > 1) this.total -= this.chunks.shift()!.length;
  }

  get samples(): number {
    return this.total;
  }

  get empty(): boolean {
    return this.chunks.length === 0;
  }

  joined(): Float32Array {
    return joinChunks(this.chunks);
  }

  clear(): void {
    this.chunks = [];
    this.total = 0;
  }
}
