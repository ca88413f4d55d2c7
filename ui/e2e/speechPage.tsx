// The speech test page for the browser tests: dictation, read-aloud and the hands-free
// voice conversation against the stand-in server, on its own origin. Built into a
// temporary folder, never into dist/.
import { useState } from "react";
import { createRoot } from "react-dom/client";
import { ServicesProvider } from "../client/services/ServicesProvider";
import { apiServices } from "../client/services/servicesMap";
import { ServerDictation } from "../client/speech/Dictation";
import { ReadAloudEngine, type PlaybackContext } from "../client/speech/ReadAloudEngine";
import { useReadAloudPlayer } from "../client/speech/useReadAloudPlayer";
import { useVoiceConversation } from "../client/voice/useVoiceConversation";
import { VoiceOverlay } from "../client/voice/VoiceOverlay";

const services = apiServices();
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

declare global {
  interface Window {
    sentFrames: (string | number[])[];
    dictate(stopAfterFirstAudioMs: number): Promise<{ finals: string[]; partials: string[]; errors: string[]; refusal: string | null }>;
    readAloud(text: string): Promise<{ scheduled: [number, number][]; completed: boolean }>;
  }
}

window.dictate = async (stopAfterFirstAudioMs) => {
  const finals: string[] = [];
  const partials: string[] = [];
  const errors: string[] = [];
  let finished: () => void = () => undefined;
  const done = new Promise<void>((resolve) => (finished = resolve));
  const dictation = new ServerDictation(services.dictation, {
    onTranscript: (text, final) => (final ? (finals.push(text), finished()) : partials.push(text)),
    onError: (message) => (errors.push(message), finished()),
    onChange: () => undefined,
  });
  await dictation.start();
  const started = performance.now();
  while (!window.sentFrames.some((frame) => typeof frame !== "string") && performance.now() - started < 5000) await pause(10);
  await pause(stopAfterFirstAudioMs);
  await dictation.stop();
  await Promise.race([done, pause(6000)]);
  return { finals, partials, errors, refusal: dictation.refusal };
};

window.readAloud = async (text) => {
  const scheduled: [number, number][] = [];
  let completed = false;
  const makeContext = (rate: number): PlaybackContext => {
    const context = new AudioContext({ sampleRate: rate });
    const createBufferSource = context.createBufferSource.bind(context);
    return Object.assign(context, {
      createBufferSource: () => {
        const source = createBufferSource();
        const start = source.start.bind(source);
        source.start = (at?: number) => {
          scheduled.push([source.buffer?.duration ?? 0, at ?? 0]);
          start(at);
        };
        return source;
      },
    });
  };
  const engine = new ReadAloudEngine(services.tts, makeContext, () => undefined);
  engine.setOnPlaybackComplete(() => (completed = true));
  engine.play("message-1", text);
  const started = performance.now();
  while (!completed && performance.now() - started < 15000) await pause(50);
  engine.close();
  return { scheduled, completed };
};

const REPLY =
  "Here is the latest message from the trip planning conversation, read out in full so that it takes a while. " +
  "It goes on for a second sentence so that there is enough speech to talk over before it ends.";

function VoiceHarness() {
  const tts = useReadAloudPlayer("dm");
  const [sent, setSent] = useState<string[]>([]);
  const [cancels, setCancels] = useState(0);
  const [loading, setLoading] = useState(false);
  const voice = useVoiceConversation({
    sendMessage: (text) => {
      setSent((list) => [...list, text]);
      setLoading(true);
      tts.play("reply-1", REPLY);
    },
    stopStreaming: () => setLoading(false),
    hardCancel: () => {
      setCancels((n) => n + 1);
      setLoading(false);
    },
    contentVisible: true,
    tts,
    isLoading: loading,
    conversation: "dm:session-trip",
  });
  return (
    <section id="voice" data-state={voice.state} data-active={String(voice.active)} data-playing={tts.playingId ?? ""} data-cancels={cancels}>
      <button id="start" type="button" onClick={voice.start}>start</button>
      <ol id="sent">{sent.map((text, index) => <li key={index}>{text}</li>)}</ol>
      {voice.active && <VoiceOverlay state={voice.state} transcript={voice.transcript} onBargeIn={voice.bargeIn} onEnd={voice.stop} />}
    </section>
  );
}

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <ServicesProvider services={services}>
      <VoiceHarness />
    </ServicesProvider>,
  );
}
