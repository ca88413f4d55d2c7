import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, test } from "vitest";
import { DEMO_API_KEY } from "../tools/ovra-server/demoData";
import { startStandInServer, type StandInServer } from "../tools/ovra-server/testing/standInServer";
import { buildFrontEnd, launchChromium } from "./harness";

const TONE_HZ = 440;
const RATE = 48000;

/** A 16-bit mono WAV: `toneSeconds` of a 440 Hz tone (amplitude 0.5), then `quietSeconds` of silence. */
function toneWav(toneSeconds: number, quietSeconds: number): Buffer {
  const samples = Math.round((toneSeconds + quietSeconds) * RATE);
  const wav = Buffer.alloc(44 + samples * 2);
  wav.write("RIFF", 0);
  wav.writeUInt32LE(36 + samples * 2, 4);
  wav.write("WAVEfmt ", 8);
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(RATE, 24);
  wav.writeUInt32LE(RATE * 2, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write("data", 36);
  wav.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i += 1) {
    const value = i < toneSeconds * RATE ? 0.5 * Math.sin((2 * Math.PI * TONE_HZ * i) / RATE) : 0;
    wav.writeInt16LE(Math.round(value * 32767), 44 + i * 2);
  }
  return wav;
}

let built: Awaited<ReturnType<typeof buildFrontEnd>>;
let server: StandInServer;
let folder: string;

beforeAll(async () => {
  built = await buildFrontEnd();
  server = await startStandInServer({ staticDir: built.dir });
  folder = mkdtempSync(join(tmpdir(), "ovra-tone-"));
});

afterAll(async () => {
  await server?.close();
  built?.remove();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

beforeEach(async () => {
  await server.controls.reset();
});

/** Chromium with a fake microphone that plays the given sound over and over. */
async function withMicrophone(name: string, sound: Buffer): Promise<Browser> {
  const file = join(folder, name);
  writeFileSync(file, sound);
  return launchChromium([
    "--use-fake-ui-for-media-stream",
    "--use-fake-device-for-media-stream",
    `--use-file-for-fake-audio-capture=${file}`,
    "--autoplay-policy=no-user-gesture-required",
  ]);
}

async function openSpeechPage(browser: Browser): Promise<Page> {
  const page = await browser.newPage();
  await page.addInitScript((key) => {
    localStorage.setItem("ovra_api_key", key);
    // What the page sends on its sockets, in order: text as it is, binary as bytes.
    window.sentFrames = [];
    const send = WebSocket.prototype.send;
    WebSocket.prototype.send = function (data) {
      if (this.url.includes("/transcribe/")) {
        window.sentFrames.push(typeof data === "string" ? data : Array.from(new Uint8Array(data as ArrayBuffer)));
      }
      return send.call(this, data);
    };
  }, DEMO_API_KEY);
  await page.goto(`${server.origin}/e2e/speech.html`);
  await page.waitForSelector("#voice");
  return page;
}

/** Zero crossings per second and the peak of 16-bit little-endian samples. */
function describePcm(bytes: number[]): { hz: number; peak: number } {
  const view = new DataView(Uint8Array.from(bytes).buffer);
  const samples = Array.from({ length: bytes.length / 2 }, (_, i) => view.getInt16(i * 2, true));
  let crossings = 0;
  for (let i = 1; i < samples.length; i += 1) if ((samples[i - 1]! < 0) !== (samples[i]! < 0)) crossings += 1;
  return { hz: crossings / 2 / (samples.length / 16000), peak: Math.max(...samples.map(Math.abs)) };
}

describe("with a steady tone for a microphone", () => {
  let browser: Browser;
  beforeAll(async () => {
    browser = await withMicrophone("tone.wav", toneWav(10, 0));
  });
  afterAll(() => browser?.close());

  test("dictation sends reset, then the tone as 16-bit PCM, then finalize, and delivers the final text", async () => {
    const page = await openSpeechPage(browser);
    const result = await page.evaluate(() => window.dictate(1600));
    const frames = await page.evaluate(() => window.sentFrames);
    expect(result.errors).toEqual([]);
    // The stand-in hears one more word for every 0.3 s of sound it was sent.
    expect(result.finals).toHaveLength(1);
    expect(result.finals[0]).toMatch(/^please read me the/);
    expect(frames[0]).toBe('{"op":"reset"}');
    expect(frames.at(-1)).toBe('{"op":"finalize"}');
    const audio = frames.slice(1, -1);
    expect(audio.every((frame) => Array.isArray(frame))).toBe(true);
    // Drop the first chunk, where the microphone may still be settling.
    const pcm = describePcm((audio.slice(1) as number[][]).flat());
    expect(pcm.hz).toBeGreaterThan(TONE_HZ * 0.9);
    expect(pcm.hz).toBeLessThan(TONE_HZ * 1.1);
    expect(pcm.peak).toBeGreaterThan(2000);
    await page.close();
  });

  test("an empty final text falls back to uploading the audio with its sample rate", async () => {
    const page = await openSpeechPage(browser);
    const result = await page.evaluate(() => window.dictate(0));
    const frames = await page.evaluate(() => window.sentFrames);
    expect(frames.at(-1)).toBe('{"op":"finalize"}');
    const uploads = (await server.controls.received()).requests.filter((request) => request.operation === "transcribeRaw");
    expect(uploads).toHaveLength(1);
    expect(uploads[0]!.query).toContain("sample_rate=16000");
    expect(result.finals).toHaveLength(1);
    await page.close();
  });

  test("an allowance refusal on the socket ends the recording at once with an empty text, and nothing is uploaded", async () => {
    await server.controls.call("POST", "/transcribe", {
      refusal: { code: "ALLOWANCE_EXHAUSTED", message: "No transcription minutes left." },
    });
    const page = await openSpeechPage(browser);
    const result = await page.evaluate(() => window.dictate(800));
    expect(result).toMatchObject({ finals: [""], errors: [], refusal: "No transcription minutes left." });
    const requests = (await server.controls.received()).requests;
    expect(requests.filter((request) => request.operation === "transcribeRaw")).toEqual([]);
    await page.close();
  });

  test("read-aloud plays the streamed pieces in order, back to back, then tells that it ended", async () => {
    const page = await openSpeechPage(browser);
    const text = "A short one. This second sentence is a good deal longer than the first. Third.";
    const result = await page.evaluate((spoken) => window.readAloud(spoken), text);
    expect(result.completed).toBe(true);
    // The stand-in speaks each sentence for 0.05 s per character.
    const expected = ["A short one.", "This second sentence is a good deal longer than the first.", "Third."].map(
      (sentence) => Math.max(800, sentence.length * 800) / 16000,
    );
    expect(result.scheduled.map(([duration]) => duration)).toEqual(expected.map((d) => expect.closeTo(d, 3)));
    for (let i = 1; i < result.scheduled.length; i += 1) {
      const [previousDuration, previousAt] = result.scheduled[i - 1]!;
      expect(result.scheduled[i]![1]).toBeCloseTo(previousAt + previousDuration, 3);
    }
    await page.close();
  });
});

describe("with a tone and then quiet for a microphone", () => {
  let browser: Browser;
  beforeAll(async () => {
    browser = await withMicrophone("speech.wav", toneWav(1.6, 4));
  });
  afterAll(() => browser?.close());

  test("a spoken turn goes out, its reply is read aloud, and talking over it stops the player", async () => {
    const page = await openSpeechPage(browser);
    await page.click("#start");
    await page.waitForFunction(() => document.querySelector("#sent li") !== null, undefined, { timeout: 15000 });
    expect(await page.textContent("#sent li")).toMatch(/^please read/);
    await page.waitForSelector('#voice[data-state="AGENT_SPEAKING"]', { timeout: 10000 });
    // The tone comes round again while the reply is still being spoken.
    await page.waitForSelector('#voice[data-state="LISTENING"][data-cancels="1"]', { timeout: 15000 });
    expect(await page.getAttribute("#voice", "data-playing")).toBe("");
    const frames = (await server.controls.received()).frames.filter((frame) => frame.socket === "transcribe");
    expect(frames.some((frame) => (frame.message as { op?: string }).op === "finalize")).toBe(true);
    await page.click(".voicebar__end");
    await page.waitForSelector('#voice[data-active="false"]');
    await page.close();
  });
});
