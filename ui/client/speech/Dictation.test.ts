import { describe, expect, test, vi } from "vitest";
import { fakeSocketsEachTest } from "../../testing/fakeWebSocket";
import { CONTINUOUS_KEPT_SECONDS, ServerDictation, ONE_SHOT_KEPT_SECONDS, type DictationService } from "./Dictation";
import { pcmSample } from "./pcm";
import type { MicCapture, MicOptions } from "./micCapture";

// The microphone is the one part faked here: each test opens it when it likes.
const mic = vi.hoisted(() => ({
  opening: [] as { options: MicOptions; open(rate?: number): MicCapture; fail(error: unknown): void }[],
}));
vi.mock("./micCapture", () => ({
  openMicCapture: (options: MicOptions) =>
    new Promise<MicCapture>((resolve, reject) => {
      mic.opening.push({
        options,
        open(rate = 16000) {
          const capture = { stream: {} as MediaStream, context: {} as AudioContext, sampleRate: rate, analyser: null, close: vi.fn() };
          resolve(capture);
          return capture;
        },
        fail: reject,
      });
    }),
}));

fakeSocketsEachTest();

function dictation(continuous = false) {
  mic.opening = [];
  const service = {
    pcmWorkletUrl: "",
    transcribeStreamWsUrl: () => "/api/transcribe/stream",
    transcribeRaw: vi.fn(async (_audio: Blob, _rate: number) => ({ text: "hello" })),
  } as unknown as DictationService & { transcribeRaw: ReturnType<typeof vi.fn> };
  const finals: string[] = [];
  const errors: string[] = [];
  const engine = new ServerDictation(
    service,
    { onTranscript: (text, final) => final && finals.push(text), onError: (message) => errors.push(message), onChange: () => undefined },
    { continuous },
  );
  return { engine, service, finals, errors };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("server dictation", () => {
  test("stop while the microphone is still being asked for stops: the microphone is let go once it opens", async () => {
    const { engine, service, errors } = dictation();
    const started = engine.start();
    expect(engine.phase).toBe("starting");
    await engine.stop();
    expect(engine.phase).toBe("idle");
    const capture = mic.opening[0]!.open();
    await started;
    expect(capture.close).toHaveBeenCalled();
    expect(engine.phase).toBe("idle");
    mic.opening[0]!.options.onChunk(new Float32Array(1600));
    await engine.stop();
    expect(service.transcribeRaw).not.toHaveBeenCalled();

    // A refusal that answers after the stop is not an error the person sees.
    const refused = dictation();
    const again = refused.engine.start();
    await refused.engine.stop();
    mic.opening[0]!.fail(Object.assign(new Error("no"), { name: "NotAllowedError" }));
    await again;
    expect(refused.engine.error).toBeNull();
    expect(refused.errors).toEqual([]);
    expect(errors).toEqual([]);
  });

  test.each([
    ["at 16 kHz", 16000],
    ["at the context's own 48 kHz", 48000],
  ])("one dictation keeps a bounded length of audio and ends by itself at it, uploading all it heard (%s)", async (_, rate) => {
    const { engine, service, finals } = dictation();
    const started = engine.start();
    const capture = mic.opening[0]!.open(rate);
    await started;
    const chunk = rate / 10;
    const limit = ONE_SHOT_KEPT_SECONDS * rate;
    for (let fed = 0; fed < limit - chunk; fed += chunk) mic.opening[0]!.options.onChunk(new Float32Array(chunk));
    expect(engine.phase).toBe("recording");
    mic.opening[0]!.options.onChunk(new Float32Array(chunk));
    expect(capture.close).toHaveBeenCalled();
    mic.opening[0]!.options.onChunk(new Float32Array(chunk));
    await flush();
    expect(service.transcribeRaw).toHaveBeenCalledTimes(1);
    const [audio, sentRate] = service.transcribeRaw.mock.calls[0]!;
    expect(sentRate).toBe(rate);
    expect((audio as Blob).size).toBe(limit * 2);
    expect(finals).toEqual(["hello"]);
    expect(engine.phase).toBe("idle");
  });

  test("continuous dictation runs past one dictation's bound and uploads only the newest two minutes", async () => {
    const { engine, service } = dictation(true);
    const started = engine.start();
    mic.opening[0]!.open(16000);
    await started;
    const chunk = 1600;
    const chunks = ((ONE_SHOT_KEPT_SECONDS + 1) * 16000) / chunk;
    // Each chunk carries its number, so the upload tells which ones were kept.
    const level = (index: number) => (index % 1000) / 1000;
    for (let index = 0; index < chunks; index += 1) mic.opening[0]!.options.onChunk(new Float32Array(chunk).fill(level(index)));
    expect(engine.phase).toBe("recording");
    await engine.stop();
    expect(service.transcribeRaw).toHaveBeenCalledTimes(1);
    const audio = new DataView(await (service.transcribeRaw.mock.calls[0]![0] as Blob).arrayBuffer());
    const kept = CONTINUOUS_KEPT_SECONDS * 16000;
    expect(audio.byteLength).toBe(kept * 2);
    expect(audio.getInt16(0, true)).toBe(pcmSample(level(chunks - kept / chunk)));
    expect(audio.getInt16(audio.byteLength - 2, true)).toBe(pcmSample(level(chunks - 1)));
  });
});
