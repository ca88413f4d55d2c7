import { agentHeaders, storedApiKey } from "../currentAgent";
import { named, op, operation, requestOf, type Id } from "../operation";
import { apiFetch, speechError } from "../requestCore";
import { speechFrames } from "../speechFrames";
import { getTransport } from "../transport";
import type { Voices } from "../types";

const BASE = "/api";

export interface SpeechStreamOptions {
  hint?: string;
  start?: boolean;
  onEndLanguage?: (language: string | null) => void;
}

/** POSTs a JSON speech request and answers the audio, or the refusal in the call's own words. */
async function speechBlob(name: string, body: Readonly<Record<string, unknown>>, failure: string): Promise<Blob> {
  const { method, path } = requestOf(name);
  const response = await apiFetch(path, { method, body: JSON.stringify(body) });
  if (!response.ok) throw await speechError(response, `${failure}: ${response.statusText}`);
  return response.blob();
}

async function synthesize(text: string, language?: string): Promise<Blob> {
  const body: Record<string, unknown> = { text };
  if (language !== undefined) body.language = language;
  return speechBlob("synthesize", body, "TTS error");
}

async function previewVoice(language: string, speaker: string, speed?: number): Promise<Blob> {
  const body: Record<string, unknown> = { language, speaker };
  if (speed !== undefined) body.speed = speed;
  return speechBlob("previewVoice", body, "TTS preview error");
}

async function* synthesizeStream(
  text: string,
  signal?: AbortSignal,
  options: SpeechStreamOptions = {},
): AsyncGenerator<Blob> {
  const body: Record<string, unknown> = { text };
  if (options.hint !== undefined) body.hint = options.hint;
  if (options.start) body.start = true;
  const { method, path } = requestOf("synthesizeStream");
  const init: RequestInit = { method, body: JSON.stringify(body) };
  if (signal) init.signal = signal;
  const response = await apiFetch(path, init);
  if (!response.ok) throw await speechError(response, `TTS stream error: ${response.statusText}`);
  options.onEndLanguage?.(response.headers.get("X-TTS-Language-End"));
  if (response.body) yield* speechFrames(response.body);
}

async function transcribeRaw<T = unknown>(audio: Blob, sampleRate = 16000, signal?: AbortSignal): Promise<T> {
  const form = new FormData();
  form.append("file", audio, "audio.pcm");
  const { method, path } = requestOf("transcribeRaw", { query: { sample_rate: sampleRate } });
  const init: RequestInit = { method, credentials: "include", headers: agentHeaders(), body: form };
  if (signal) init.signal = signal;
  const response = await getTransport().fetch(BASE + path, init);
  if (!response.ok) {
    throw await speechError(response, `API error: ${response.status} ${response.statusText}`.trimEnd());
  }
  return (await response.json()) as T;
}

export type TerminalScope = { channelId: Id } | { sessionId: Id };

/** Speech synthesis and transcription, and the addresses of the streaming and terminal sockets. */
export const speechOperations = {
  getTTSConfig: op("getTTSConfig", () => ({})),
  synthesize: named("synthesize", synthesize),
  getTTSVoices: operation<Voices>()("getTTSVoices", () => ({})),
  previewVoice: named("previewVoice", previewVoice),
  synthesizeStream: named("synthesizeStream", synthesizeStream),
  getTranscribeConfig: op("getTranscribeConfig", () => ({})),
  transcribeRaw: named("transcribeRaw", transcribeRaw),
  transcribeStreamWsUrl: named("transcribeStreamWsUrl", (): string => {
    const key = storedApiKey();
    const address = BASE + requestOf("transcribeStreamWsUrl").path;
    return key ? `${address}?api_key=${encodeURIComponent(key)}` : address;
  }),
  terminalWsUrl: named("terminalWsUrl", (scope: TerminalScope): string => {
    const target =
      "channelId" in scope && scope.channelId
        ? { channel_id: scope.channelId }
        : { session_id: (scope as { sessionId: Id }).sessionId };
    // A terminal is a shell on the person's workspace: its address, which proxies and
    // logs keep, never carries the key. The terminal sends it as its first message.
    return BASE + requestOf("terminalWsUrl", { query: target }).path;
  }),
};
