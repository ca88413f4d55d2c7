import { expect, test } from "vitest";
import { readTranscriptionFrame, wavSampleRate } from "./transcriptionFrames";

test("reads the transcription socket's frames, and an allowance refusal where either form carries it", () => {
  const cases: [unknown, unknown][] = [
    ['{"type":"partial","text":"open the","committed":"open"}', { type: "partial", text: "open the", committed: "open" }],
    ['{"type":"final"}', { type: "final", text: "" }],
    ['{"type":"error","code":"ALLOWANCE_EXHAUSTED","message":"No minutes left."}', { type: "error", refusal: "No minutes left." }],
    ['{"type":"error","detail":{"code":"ALLOWANCE_EXHAUSTED","message":"Out."}}', { type: "error", refusal: "Out." }],
    ['{"type":"error","detail":"Unknown op"}', { type: "error", refusal: null }],
    ['{"type":"other"}', null],
    ["not json", null],
    [new ArrayBuffer(2), null],
  ];
  for (const [data, frame] of cases) expect(readTranscriptionFrame(data), String(data)).toEqual(frame);
});

function wav(rate: number, extraChunk = false): Uint8Array {
  const extra = extraChunk ? 10 : 0;
  const bytes = new Uint8Array(44 + extra);
  const view = new DataView(bytes.buffer);
  const put = (at: number, tag: string) => [...tag].forEach((c, i) => (bytes[at + i] = c.charCodeAt(0)));
  put(0, "RIFF");
  put(8, "WAVE");
  let at = 12;
  if (extraChunk) {
    put(at, "LIST");
    view.setUint32(at + 4, 1, true);
    at += 10;
  }
  put(at, "fmt ");
  view.setUint32(at + 4, 16, true);
  view.setUint32(at + 12, rate, true);
  return bytes;
}

test("finds a WAV file's sample rate in its fmt chunk, past other chunks", () => {
  expect(wavSampleRate(wav(24000))).toBe(24000);
  expect(wavSampleRate(wav(16000, true))).toBe(16000);
  expect(wavSampleRate(new Uint8Array([1, 2, 3]))).toBeNull();
});
