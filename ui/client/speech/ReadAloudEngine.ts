import { AllowanceRefusedError } from "../api/errors";
import type { ServicesMap } from "../services/servicesMap";
import { cutSentences } from "./sentenceCutter";
import { wavSampleRate } from "./transcriptionFrames";

export type SpeechService = NonNullable<ServicesMap["tts"]>;

/** The little audio the player needs; the page's AudioContext in the product. */
export interface PlaybackContext {
  readonly currentTime: number;
  readonly sampleRate: number;
  decodeAudioData(data: ArrayBuffer): Promise<AudioBuffer>;
  createBufferSource(): AudioBufferSourceNode;
  readonly destination: AudioNode;
  close(): Promise<void>;
}

export interface ReadAloudState {
  enabled: boolean;
  autoPlay: boolean;
  loadingId: string | null;
  playingId: string | null;
  refusal: string | null;
}

interface Segment {
  blobs: Blob[];
  complete: boolean;
  /** The language the segment's speech ended in, once its reply came. */
  endLanguage: Promise<string | null>;
}

const LEAD_SECONDS = 0.05;

/**
 * Plays the server's streamed speech: for one message on request, or sentence by
 * sentence while a reply streams. Pieces are scheduled back to back; a generation number
 * drops whatever an earlier play or a stop left in flight.
 */
export class ReadAloudEngine {
  state: ReadAloudState = { enabled: false, autoPlay: false, loadingId: null, playingId: null, refusal: null };

  private segments: Segment[] = [];
  private nextSegment = 0;
  private endTime = 0;
  private playing = new Set<AudioBufferSourceNode>();
  private requests = new Set<AbortController>();
  private generation = 0;
  private pumping = false;
  private context: PlaybackContext | null = null;
  private autoBuffer = "";
  private autoId: string | null = null;
  private autoFirst = true;
  private stoppedId: string | null = null;
  private refusedId: string | null = null;
  private onComplete: (() => void) | null = null;
  private closed = false;

  constructor(
    private readonly service: SpeechService,
    private readonly makeContext: (sampleRate: number) => PlaybackContext,
    private readonly onChange: (state: ReadAloudState) => void,
  ) {}

  private set(patch: Partial<ReadAloudState>): void {
    this.state = { ...this.state, ...patch };
    if (!this.closed) this.onChange(this.state);
  }

  setEnabled(enabled: boolean): void {
    this.set({ enabled });
  }

  setAutoPlay(autoPlay: boolean): void {
    this.set({ autoPlay });
  }

  setOnPlaybackComplete(callback: (() => void) | null): void {
    this.onComplete = callback;
  }

  clearRefusal(): void {
    this.set({ refusal: null });
  }

  play(id: string, text: string): void {
    if (this.state.playingId === id || this.state.loadingId === id) {
      this.stop();
      return;
    }
    this.halt();
    this.stoppedId = null;
    this.set({ loadingId: id, playingId: null });
    this.request(text, this.generation, id, true);
  }

  /** The person stopped: nothing more of this message is read, and no completion is told. */
  stop(): void {
    const id = this.autoId ?? this.state.playingId ?? this.state.loadingId;
    if (id !== null) this.stoppedId = id;
    this.halt();
    this.set({ loadingId: null, playingId: null });
  }

  private halt(): void {
    this.generation += 1;
    for (const request of this.requests) request.abort();
    this.requests.clear();
    for (const source of this.playing) {
      source.onended = null;
      try {
        source.stop();
      } catch {
        // Not started yet.
      }
    }
    this.playing.clear();
    this.segments = [];
    this.nextSegment = 0;
    this.endTime = 0;
    this.autoBuffer = "";
    this.autoId = null;
    this.autoFirst = true;
  }

  /** A piece of a streaming reply; read aloud only with auto-play on. */
  feedChunk(text: string, id: string): void {
    if (!this.state.enabled || !this.state.autoPlay) return;
    if (id === this.stoppedId || id === this.refusedId) return;
    if (this.autoId !== id) {
      this.halt();
      this.autoId = id;
      this.set({ playingId: id, loadingId: null });
    }
    this.autoBuffer += text;
    const { pieces, rest } = cutSentences(this.autoBuffer, this.autoFirst);
    this.autoBuffer = rest;
    for (const piece of pieces) {
      this.request(piece, this.generation, id, this.autoFirst);
      this.autoFirst = false;
    }
  }

  /** The reply ended: what is left is its last piece. */
  flushAutoPlay(): void {
    if (this.autoId === null) return;
    const id = this.autoId;
    const rest = this.autoBuffer.trim();
    this.autoBuffer = "";
    if (rest) this.request(rest, this.generation, id, this.autoFirst);
    this.autoId = null;
    this.autoFirst = true;
    this.checkFinished();
  }

  private request(text: string, generation: number, id: string, start: boolean): void {
    const previous = this.segments[this.segments.length - 1];
    let reportLanguage: (language: string | null) => void = () => undefined;
    const segment: Segment = {
      blobs: [],
      complete: false,
      endLanguage: new Promise((resolve) => (reportLanguage = resolve)),
    };
    this.segments.push(segment);
    const abort = new AbortController();
    this.requests.add(abort);
    void (async () => {
      try {
        // Each piece after the first goes on in the language the one before ended in.
        const hint = previous ? await previous.endLanguage : null;
        if (generation !== this.generation) return;
        const options: { start?: boolean; hint?: string; onEndLanguage: (language: string | null) => void } = {
          onEndLanguage: reportLanguage,
        };
        if (start) options.start = true;
        if (hint) options.hint = hint;
        for await (const blob of this.service.synthesizeStream(text, abort.signal, options)) {
          if (generation !== this.generation) return;
          segment.blobs.push(blob);
          if (this.state.loadingId === id) this.set({ loadingId: null, playingId: id });
          void this.pump(generation);
        }
      } catch (error) {
        if (generation !== this.generation) return;
        if (error instanceof AllowanceRefusedError) {
          this.refusedId = id;
          this.set({ refusal: error.message });
        }
        this.halt();
        this.set({ loadingId: null, playingId: null });
        return;
      } finally {
        reportLanguage(null);
        this.requests.delete(abort);
      }
      if (generation !== this.generation) return;
      segment.complete = true;
      void this.pump(generation);
      this.checkFinished();
    })();
  }

  private async pump(generation: number): Promise<void> {
    if (this.pumping) return;
    this.pumping = true;
    try {
      for (;;) {
        if (generation !== this.generation) return;
        const segment = this.segments[this.nextSegment];
        if (!segment) return;
        const blob = segment.blobs.shift();
        if (!blob) {
          if (!segment.complete) return;
          this.nextSegment += 1;
          continue;
        }
        await this.schedule(blob, generation);
      }
    } finally {
      this.pumping = false;
      // A newer play may have queued audio while this runner was busy with an older
      // one's piece: its own pump call found the runner taken, so look again.
      if (generation === this.generation) this.checkFinished();
      else void this.pump(this.generation);
    }
  }

  private async schedule(blob: Blob, generation: number): Promise<void> {
    const bytes = new Uint8Array(await blob.arrayBuffer());
    const rate = wavSampleRate(bytes) ?? 24000;
    if (this.context && this.context.sampleRate !== rate && this.playing.size === 0) {
      void this.context.close().catch(() => undefined);
      this.context = null;
    }
    this.context ??= this.makeContext(rate);
    const context = this.context;
    let decoded: AudioBuffer;
    try {
      decoded = await context.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
    } catch {
      return; // A piece that does not decode is skipped.
    }
    if (generation !== this.generation) return;
    const source = context.createBufferSource();
    source.buffer = decoded;
    source.connect(context.destination);
    const at = Math.max(this.endTime, context.currentTime + LEAD_SECONDS);
    this.endTime = at + decoded.duration;
    this.playing.add(source);
    source.onended = () => {
      this.playing.delete(source);
      if (generation === this.generation) this.checkFinished();
    };
    source.start(at);
  }

  private checkFinished(): void {
    const outstanding = this.segments.slice(this.nextSegment).some((segment) => segment.blobs.length > 0 || !segment.complete);
    if (this.playing.size > 0 || this.requests.size > 0 || outstanding || this.autoId !== null || this.pumping) return;
    if (this.state.playingId === null && this.state.loadingId === null) return;
    this.segments = [];
    this.nextSegment = 0;
    this.set({ playingId: null, loadingId: null });
    this.onComplete?.();
  }

  /** The view went: everything is cancelled and the audio context closed. */
  close(): void {
    this.halt();
    this.closed = true;
    void this.context?.close().catch(() => undefined);
    this.context = null;
  }
}
