import { describe, expect, test } from "vitest";
import { KeptAudio, pcmSample, toPcm16 } from "./pcm";
import { cutSentences } from "./sentenceCutter";

describe("16-bit PCM", () => {
  const cases: [number, number][] = [
    [0, 0],
    [1, 32767],
    [-1, -32767],
    [1.5, 32767],
    [-1.5, -32768],
    [0.5, 16384],
    [Number.NaN, 0],
  ];
  test.each(cases)("%d becomes %d", (x, expected) => {
    expect(pcmSample(x)).toBe(expected);
  });

  test("is written little-endian whatever the machine", () => {
    const bytes = new Uint8Array(toPcm16(new Float32Array([1, -1.5, 0.5])));
    expect([...bytes]).toEqual([0xff, 0x7f, 0x00, 0x80, 0x00, 0x40]);
  });
});

describe("cutting a streamed reply into spoken pieces", () => {
  const cases: [string, string, boolean, string[], string][] = [
    ["a short first sentence waits for the next", "Hi there. How are you today? Fine", true, ["Hi there. How are you today?"], "Fine"],
    ["a sentence end not yet followed by whitespace is not cut", "This is the first sentence.", true, [], "This is the first sentence."],
    ["what follows the last cut waits", "This is the first sentence. And then", true, ["This is the first sentence."], "And then"],
    ["later pieces are cut after 40 characters", "Short one. Another short one. This makes it long enough! Next", false, ["Short one. Another short one. This makes it long enough!"], "Next"],
    ["several pieces in one go", "The first one is here. " + "x".repeat(41) + ". Tail", true, ["The first one is here.", "x".repeat(41) + "."], "Tail"],
  ];
  test.each(cases)("%s", (_, text, first, pieces, rest) => {
    expect(cutSentences(text, first)).toEqual({ pieces, rest });
  });
});

test("the audio kept for the upload is capped to the newest samples", () => {
  const kept = new KeptAudio(4000);
  for (let i = 0; i < 5; i += 1) kept.push(new Float32Array(1600).fill(i));
  expect(kept.samples).toBe(3200);
  expect(kept.joined()[0]).toBe(3);
  // One chunk larger than the cap is still kept whole: something is better than nothing.
  const big = new KeptAudio(1000);
  big.push(new Float32Array(1600));
  expect(big.samples).toBe(1600);
});
