// The hands-free conversation in the shell, in Chromium with a fake microphone that plays a
// recorded utterance: the stand-in transcribes the turn, it goes out as a voice turn of the
// open conversation, and the agent's reply is read aloud.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, expect, test } from "vitest";
import { initialListen, listenTick, rms, TICK_MS, type ListenOutcome } from "../client/voice/voiceDetector";
import { DEMO_API_KEY } from "../tools/ovra-server/demoData";
import { useStandInSite } from "./harness";

const RATE = 48000;
const TONE_SECONDS = 0.8;
const QUIET_SECONDS = 1.2;

/** The utterance as float samples: a 440 Hz tone (amplitude 0.5), then silence. */
function utterance(rate: number): Float32Array {
  const samples = new Float32Array(Math.round((TONE_SECONDS + QUIET_SECONDS) * rate));
  for (let i = 0; i < TONE_SECONDS * rate; i += 1) samples[i] = 0.5 * Math.sin((2 * Math.PI * 440 * i) / rate);
  return samples;
}

/** The same as a 16-bit mono WAV file, for Chromium's fake microphone. */
function wav(samples: Float32Array, rate: number): Buffer {
  const out = Buffer.alloc(44 + samples.length * 2);
  out.write("RIFF", 0);
  out.writeUInt32LE(36 + samples.length * 2, 4);
  out.write("WAVEfmt ", 8);
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20);
  out.writeUInt16LE(1, 22);
  out.writeUInt32LE(rate, 24);
  out.writeUInt32LE(rate * 2, 28);
  out.writeUInt16LE(2, 32);
  out.writeUInt16LE(16, 34);
  out.write("data", 36);
  out.writeUInt32LE(samples.length * 2, 40);
  samples.forEach((value, i) => out.writeInt16LE(Math.round(value * 32767), 44 + i * 2));
  return out;
}

const folder = mkdtempSync(join(tmpdir(), "ovra-utterance-"));
const file = join(folder, "utterance.wav");
writeFileSync(file, wav(utterance(RATE), RATE));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

const site = useStandInSite({
  browserArgs: ["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream", `--use-file-for-fake-audio-capture=${file}`, "--autoplay-policy=no-user-gesture-required"],
});

test("the recording is one utterance to the detector: speech starts on the tone and ends in the quiet after it", () => {
  // The detector's levels, one per tick, as the page measures them at 16 kHz.
  const samples = utterance(16000);
  const perTick = (16000 * TICK_MS) / 1000;
  let state = initialListen(0);
  let now = state.guardUntil;
  const outcomes: ListenOutcome[] = [];
  for (let at = 0; at + perTick <= samples.length; at += perTick) {
    const [next, outcome] = listenTick(state, rms(samples.subarray(at, at + perTick)), now, "");
    state = next;
    if (outcome !== "none") outcomes.push(outcome);
    now += TICK_MS;
  }
  expect(outcomes).toEqual(["speech_started", "utterance_ended"]);
});

test("a spoken turn in a conversation is transcribed, sent as a voice turn, and its reply read aloud", async () => {
  await site.server.controls.reply({ operation: "getUnifiedDmsAvailability", status: 200, body: { enabled: false } });
  const page = await site.browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/shell.html`);
  await page.waitForSelector('.shell-frame[data-lists-loaded="true"]', { timeout: 15000 });
  await page.click('.shell-rail__entry[data-section="direct"]');
  await page.click('.shell-row[data-row="session-trip"]');
  await page.waitForSelector('.shell-target[data-conversation="session-trip"][data-history-loaded="true"]', { timeout: 10000 });
  await page.click("button:has-text('Start voice conversation')", { timeout: 10000 });
  await page.waitForSelector(".voicebar", { timeout: 10000 });

  const voiceTurn = async () =>
    (await site.server.controls.received()).frames.find(
      (frame) => frame.socket === "realtime" && (frame.message as { type?: string }).type === "send_message",
    )?.message as { payload: { prompt: string; metadata?: { voice?: boolean }; session_id: string } } | undefined;
  await expect.poll(voiceTurn, { timeout: 20000, interval: 200 }).toBeDefined();
  const sent = (await voiceTurn())!;
  // The stand-in hears one word for every 0.3 s of sound.
  expect(sent.payload).toMatchObject({ session_id: "session-trip", metadata: { voice: true } });
  expect(sent.payload.prompt).toMatch(/^please/);

  // The reply streams and is read aloud through the server's speech.
  const spoken = async () => (await site.server.controls.received()).requests.filter((request) => request.operation === "synthesizeStream");
  await expect.poll(async () => (await spoken()).length, { timeout: 20000, interval: 200 }).toBeGreaterThan(0);
  expect(JSON.stringify((await spoken())[0]!.body)).toContain("stand-in server");

  await page.click(".voicebar__end");
  await page.waitForSelector(".voicebar", { state: "detached" });
  await page.close();
});
