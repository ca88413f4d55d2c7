import { expect, test, vi } from "vitest";
import { AllowanceRefusedError } from "../api/errors";
import { ReadAloudEngine } from "./ReadAloudEngine";
import { FakePlayback, scriptedSpeech, taggedWav } from "../../testing/fakePlayback";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function player(script: Parameters<typeof scriptedSpeech>[0]) {
  const playback = new FakePlayback();
  const speech = scriptedSpeech(script);
  const states: { loadingId: string | null; playingId: string | null }[] = [];
  const engine = new ReadAloudEngine(speech.service, playback.make, (s) => states.push({ loadingId: s.loadingId, playingId: s.playingId }));
  engine.setEnabled(true);
  const complete = vi.fn();
  engine.setOnPlaybackComplete(complete);
  return { engine, playback, calls: speech.calls, states, complete };
}

test("a message's pieces play back to back in order, and its end is told once", async () => {
  const { engine, playback, calls, complete } = player(() => ({ blobs: [taggedWav(1), taggedWav(0xff), taggedWav(2), taggedWav(3)] }));
  playback.currentTime = 10;
  engine.play("m1", "Hello there.");
  expect(engine.state.loadingId).toBe("m1");
  await settle();
  expect(calls).toEqual([{ text: "Hello there.", start: true }]);
  expect(engine.state).toMatchObject({ loadingId: null, playingId: "m1" });
  // The piece that does not decode is skipped; the rest follow each other.
  expect(playback.scheduled.map((s) => [s.tag, s.at])).toEqual([[1, 10.05], [2, 11.05], [3, 12.05]]);
  for (const piece of playback.scheduled) piece.end();
  await settle();
  expect(engine.state.playingId).toBeNull();
  expect(complete).toHaveBeenCalledTimes(1);
});

test("playing the message that plays stops it, and a stop by the person is not a natural end", async () => {
  const { engine, playback, complete } = player(() => ({ blobs: [taggedWav(1)] }));
  engine.play("m1", "Hello there.");
  await settle();
  engine.play("m1", "Hello there.");
  expect(engine.state.playingId).toBeNull();
  playback.scheduled[0]?.end();
  await settle();
  expect(complete).not.toHaveBeenCalled();
});

test("an allowance refusal is shown and the message is not fed again", async () => {
  const { engine, calls } = player(() => ({ blobs: [], error: new AllowanceRefusedError("No voice minutes left.", false) }));
  engine.setAutoPlay(true);
  engine.feedChunk("This is the first sentence of it. ", "m2");
  await settle();
  expect(engine.state.refusal).toBe("No voice minutes left.");
  engine.feedChunk("And here is some more of the reply. ", "m2");
  await settle();
  expect(calls).toHaveLength(1);
});

test("a streaming reply is read sentence by sentence, each later piece in the language the last ended in", async () => {
  const { engine, playback, calls, complete } = player((text) => ({ blobs: [taggedWav(text.length % 200)], language: text.startsWith("Hola") ? "es" : "en" }));
  engine.setAutoPlay(true);
  engine.feedChunk("Hola, ¿qué tal estás hoy? Muy", "m3");
  engine.feedChunk(" bien, gracias por preguntar, de verdad. Then", "m3");
  await settle();
  await settle();
  engine.flushAutoPlay();
  await settle();
  await settle();
  expect(calls).toEqual([
    { text: "Hola, ¿qué tal estás hoy?", start: true },
    { text: "Muy bien, gracias por preguntar, de verdad.", hint: "es" },
    { text: "Then", hint: "en" },
  ]);
  expect(playback.scheduled).toHaveLength(3);
  expect(complete).not.toHaveBeenCalled();
  for (const piece of playback.scheduled) piece.end();
  await settle();
  expect(complete).toHaveBeenCalledTimes(1);
});

test("a new audio context is made when the rate changes while nothing plays", async () => {
  let rate = 16000;
  const { engine, playback } = player(() => ({ blobs: [taggedWav(1, rate)] }));
  engine.play("a", "One.");
  await settle();
  playback.scheduled[0]!.end();
  await settle();
  rate = 24000;
  engine.play("b", "Two.");
  await settle();
  expect(playback.contexts).toEqual([16000, 24000]);
});

test("a second play whose audio arrives while the first one's piece decodes still plays, and its end is told", async () => {
  const { engine, playback, complete } = player((text) => ({ blobs: [taggedWav(text === "First." ? 1 : 2)] }));
  playback.holdDecoding = true;
  engine.play("a", "First.");
  await settle();
  expect(playback.decoding).toHaveLength(1);
  engine.play("b", "Second.");
  await settle();
  playback.holdDecoding = false;
  playback.decoding[0]!();
  await settle();
  await settle();
  expect(playback.scheduled.map((s) => s.tag)).toEqual([2]);
  expect(engine.state.playingId).toBe("b");
  playback.scheduled[0]!.end();
  await settle();
  expect(engine.state.playingId).toBeNull();
  expect(complete).toHaveBeenCalledTimes(1);
});
