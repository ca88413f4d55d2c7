import { useEffect, useReducer, useRef, useState } from "react";
import { useServices } from "../services/useServices";
import type { ServicesMap } from "../services/servicesMap";
import { BrowserDictation, browserRecognition } from "./BrowserDictation";
import { DICTATION_ERRORS, ServerDictation, type DictationPhase } from "./Dictation";

type Way = "server" | "browser" | null;

// Asked once per services object: a new services object asks again.
const support = new WeakMap<ServicesMap, Promise<Way>>();

function supportOf(services: ServicesMap): Promise<Way> {
  let answer = support.get(services);
  if (!answer) {
    const dictation = services.dictation;
    const server = dictation
      ? dictation.getTranscribeConfig().then(
          (config) => (config as { stt_enabled?: unknown })?.stt_enabled === true,
          () => false,
        )
      : Promise.resolve(false);
    answer = server.then((enabled) => (enabled ? "server" : browserRecognition() ? "browser" : null));
    support.set(services, answer);
  }
  return answer;
}

export interface DictationOptions {
  language?: string;
  continuous?: boolean;
  onTranscript(text: string, final: boolean): void;
  onError?(message: string): void;
}

export interface DictationControls {
  isSupported: boolean;
  isRecording: boolean;
  isProcessing: boolean;
  phase: DictationPhase;
  startRecording(): void;
  stopRecording(): void;
  error: string | null;
  refusal: string | null;
  clearRefusal(): void;
  sessionId: number;
}

/** Speech into text for the composer: the server's streamed transcription, else the browser's own. */
export function useDictation(options: DictationOptions): DictationControls {
  const services = useServices();
  const [way, setWay] = useState<Way>(null);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const latest = useRef(options);
  latest.current = options;
  const engine = useRef<ServerDictation | BrowserDictation | null>(null);

  useEffect(() => {
    let live = true;
    void supportOf(services).then((found) => live && setWay(found));
    return () => {
      live = false;
    };
  }, [services]);

  useEffect(() => {
    const events = {
      onTranscript: (text: string, final: boolean) => latest.current.onTranscript(text, final),
      onError: (message: string) => latest.current.onError?.(message),
      onChange: redraw,
    };
    const Recognition = browserRecognition();
    const made =
      way === "server" && services.dictation
        ? new ServerDictation(services.dictation, events, { continuous: options.continuous })
        : way === "browser" && Recognition
          ? new BrowserDictation(Recognition, events, { language: options.language, continuous: options.continuous })
          : null;
    engine.current = made;
    redraw();
    return () => {
      made?.dispose();
      if (engine.current === made) engine.current = null;
    };
  }, [way, services, options.continuous, options.language]);

  const current = engine.current;
  const phase = current?.phase ?? "idle";
  return {
    isSupported: current !== null,
    isRecording: phase === "recording" || phase === "starting",
    isProcessing: phase === "processing",
    phase,
    startRecording: () => {
      if (!engine.current) {
        latest.current.onError?.(DICTATION_ERRORS.unsupported);
        return;
      }
      void engine.current.start();
    },
    stopRecording: () => void engine.current?.stop(),
    error: current?.error ?? null,
    refusal: current?.refusal ?? null,
    clearRefusal: () => {
      engine.current?.clearRefusal();
      redraw();
    },
    sessionId: current?.sessionId ?? 0,
  };
}
