import type { PlaybackContext, SpeechService } from "../client/speech/ReadAloudEngine";

/** A WAV header with a sample rate and a first data byte naming the piece. */
export function taggedWav(tag: number, rate = 16000): Blob {
  const bytes = new Uint8Array(45);
  const view = new DataView(bytes.buffer);
  const put = (at: number, text: string) => [...text].forEach((c, i) => (bytes[at + i] = c.charCodeAt(0)));
  put(0, "RIFF");
  put(8, "WAVE");
  put(12, "fmt ");
  view.setUint32(16, 16, true);
  view.setUint32(24, rate, true);
  put(36, "data");
  view.setUint32(40, 1, true);
  bytes[44] = tag;
  return new Blob([bytes], { type: "audio/wav" });
}

export interface Scheduled {
  tag: number;
  at: number;
  end(): void;
}

/** An audio context whose clock the test moves and whose sources the test ends. */
export class FakePlayback {
  currentTime = 0;
  scheduled: Scheduled[] = [];
  contexts: number[] = [];
  /** While true, each decode waits until the test calls the release kept in `decoding`. */
  holdDecoding = false;
  decoding: (() => void)[] = [];

  make = (sampleRate: number): PlaybackContext => {
    this.contexts.push(sampleRate);
    return {
      sampleRate,
      get currentTime() {
        return fake.currentTime;
      },
      decodeAudioData: async (data: ArrayBuffer) => {
        if (fake.holdDecoding) await new Promise<void>((release) => fake.decoding.push(release));
        const tag = new Uint8Array(data)[44]!;
        if (tag === 0xff) throw new Error("does not decode");
        return { duration: 1, tag } as unknown as AudioBuffer;
      },
      createBufferSource: () => {
        const source = {
          buffer: null as (AudioBuffer & { tag: number }) | null,
          onended: null as (() => void) | null,
          connect() {},
          start(at: number) {
            fake.scheduled.push({ tag: source.buffer!.tag, at, end: () => source.onended?.() });
          },
          stop() {},
        };
        return source as unknown as AudioBufferSourceNode;
      },
      destination: {} as AudioNode,
      close: async () => undefined,
    };
  };

  constructor() {
    fake = this;
  }
}
let fake: FakePlayback;

/** A speech service answering each text with the pieces a script gives. */
export function scriptedSpeech(script: (text: string) => { blobs: Blob[]; language?: string; error?: Error }) {
  const calls: { text: string; hint?: string; start?: boolean }[] = [];
  const service: SpeechService = {
    getTTSConfig: async () => ({ tts_enabled: true }),
    synthesizeStream: async function* (text, _signal, options = {}) {
      const call: { text: string; hint?: string; start?: boolean } = { text };
      if (options.hint !== undefined) call.hint = options.hint;
      if (options.start) call.start = true;
      calls.push(call);
      const answer = script(text);
      if (answer.error) throw answer.error;
      options.onEndLanguage?.(answer.language ?? null);
      for (const blob of answer.blobs) {
        await Promise.resolve();
        yield blob;
      }
    } as SpeechService["synthesizeStream"],
  } as SpeechService;
  return { service, calls };
}
