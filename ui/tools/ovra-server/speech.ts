import type { WebSocket } from "ws";
import type { Recorder } from "./recorder";

// Streamed speech and transcription. The stand-in does not speak or listen: it sends
// short silent WAV files, and "hears" a fixed sentence whose length follows the audio.

const SAMPLE_RATE = 16000;

/** A WAV file of `samples` silent 16-bit mono samples. */
export function silentWav(samples: number): Buffer {
  const data = samples * 2;
  const wav = Buffer.alloc(44 + data);
  wav.write("RIFF", 0);
  wav.writeUInt32LE(36 + data, 4);
  wav.write("WAVE", 8);
  wav.write("fmt ", 12);
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(SAMPLE_RATE, 24);
  wav.writeUInt32LE(SAMPLE_RATE * 2, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write("data", 36);
  wav.writeUInt32LE(data, 40);
  return wav;
}

/** The body of "/api/tts/stream": one frame per sentence, each a 32-bit big-endian length and one WAV. */
export function speechFrames(text: string): Buffer {
  const sentences = text.split(/(?<=[.!?])\s+/).filter((sentence) => sentence.trim() !== "");
  const frames = sentences.map((sentence) => {
    // About a twentieth of a second per character, so longer sentences play longer.
    const wav = silentWav(Math.min(SAMPLE_RATE * 10, Math.max(800, sentence.length * 800)));
    const head = Buffer.alloc(4);
    head.writeUInt32BE(wav.length);
    return Buffer.concat([head, wav]);
  });
  return Buffer.concat(frames);
}

const HEARD = "please read me the latest message";

/** The words "heard" in this many samples: one word per 0.3 s of sound. */
export function heardText(samples: number): string {
  const words = HEARD.split(" ");
  return words.slice(0, Math.min(words.length, Math.floor(samples / (SAMPLE_RATE * 0.3)))).join(" ");
}

/**
 * "/api/transcribe/stream": {"op":"reset"} starts an utterance, binary frames carry 16-bit
 * PCM, {"op":"finalize"} ends it with a "final" frame; "partial" frames follow the audio.
 */
export function acceptTranscription(ws: WebSocket, url: URL, recorder: Recorder, refusal: () => Record<string, unknown> | null): void {
  let samples = 0;
  let active = false;
  let lastPartial = "";
  const send = (message: Record<string, unknown>) => ws.readyState === ws.OPEN && ws.send(JSON.stringify(message));
  ws.on("error", () => ws.terminate());
  ws.on("message", (data, binary) => {
    if (binary) {
      const bytes = Buffer.isBuffer(data) ? data : Buffer.concat(Array.isArray(data) ? data : [Buffer.from(data)]);
      recorder.frame("transcribe", url.pathname, { binary: bytes.length });
      if (!active) return;
      samples += Math.floor(bytes.length / 2);
      const words = heardText(samples);
      if (words !== lastPartial) {
        lastPartial = words;
        const committed = words.split(" ").slice(0, -1).join(" ");
        send({ type: "partial", text: words, committed });
      }
      return;
    }
    let message: unknown;
    try {
      message = JSON.parse(data.toString());
    } catch {
      message = data.toString();
    }
    recorder.frame("transcribe", url.pathname, message);
    const op = typeof message === "object" && message !== null ? (message as { op?: unknown }).op : undefined;
    if (op === "reset") {
      const refused = refusal();
      if (refused) {
        send({ type: "error", ...refused });
        return;
      }
      active = true;
      samples = 0;
      lastPartial = "";
    } else if (op === "finalize") {
      send({ type: "final", text: active ? heardText(samples) : "" });
      active = false;
    } else {
      send({ type: "error", detail: "Unknown op" });
    }
  });
}
