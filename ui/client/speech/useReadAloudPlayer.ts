import { useEffect, useMemo, useRef, useState } from "react";
import type { ServicesMap } from "../services/servicesMap";
import { useServices } from "../services/useServices";
import { ReadAloudEngine, type ReadAloudState } from "./ReadAloudEngine";

// Whether the server speaks, asked once per services object (false on failure).
const offered = new WeakMap<ServicesMap, Promise<boolean>>();
// Auto-play per key, for the page's life: the conversation views share the key "dm".
const autoPlayByKey = new Map<string, boolean>();

function speechOffered(services: ServicesMap): Promise<boolean> {
  let answer = offered.get(services);
  if (!answer) {
    answer = services.tts
      ? services.tts.getTTSConfig().then((config) => (config as { tts_enabled?: unknown })?.tts_enabled === true, () => false)
      : Promise.resolve(false);
    offered.set(services, answer);
  }
  return answer;
}

export interface ReadAloudPlayer extends ReadAloudState {
  play(id: string, text: string): void;
  stop(): void;
  toggleAutoPlay(): void;
  feedChunk(text: string, id: string): void;
  flushAutoPlay(): void;
  setOnPlaybackComplete(callback: (() => void) | null): void;
  clearRefusal(): void;
}

const IDLE: ReadAloudState = { enabled: false, autoPlay: false, loadingId: null, playingId: null, refusal: null };

/** The read-aloud player of one view; it stops and closes its audio when the view goes. */
export function useReadAloudPlayer(autoPlayKey = "dm"): ReadAloudPlayer {
  const services = useServices();
  const [state, setState] = useState<ReadAloudState>(IDLE);
  const engineRef = useRef<ReadAloudEngine | null>(null);

  useEffect(() => {
    const tts = services.tts;
    if (!tts) return;
    const engine = new ReadAloudEngine(tts, (rate) => new AudioContext({ sampleRate: rate }), setState);
    engine.setAutoPlay(autoPlayByKey.get(autoPlayKey) ?? false);
    engineRef.current = engine;
    let live = true;
    void speechOffered(services).then((enabled) => live && engine.setEnabled(enabled));
    return () => {
      live = false;
      engine.close();
      if (engineRef.current === engine) engineRef.current = null;
      setState(IDLE);
    };
  }, [services, autoPlayKey]);

  return useMemo(
    () => ({
      ...state,
      play: (id, text) => engineRef.current?.play(id, text),
      stop: () => engineRef.current?.stop(),
      toggleAutoPlay: () => {
        const engine = engineRef.current;
        if (!engine) return;
        const next = !engine.state.autoPlay;
        autoPlayByKey.set(autoPlayKey, next);
        engine.setAutoPlay(next);
      },
      feedChunk: (text, id) => engineRef.current?.feedChunk(text, id),
      flushAutoPlay: () => engineRef.current?.flushAutoPlay(),
      setOnPlaybackComplete: (callback) => engineRef.current?.setOnPlaybackComplete(callback),
      clearRefusal: () => engineRef.current?.clearRefusal(),
    }),
    [state, autoPlayKey],
  );
}
