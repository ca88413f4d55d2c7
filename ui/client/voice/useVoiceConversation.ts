import { useCallback, useEffect, useReducer, useRef } from "react";
import { getTransport } from "../api/transport";
import { PCM_WORKLET_URL } from "../services/servicesMap";
import { useServices } from "../services/useServices";
import { analyserLevel, openMicCapture, type MicCapture } from "../speech/micCapture";
import { VoiceEngine, type VoicePlayer } from "./VoiceEngine";
import { TICK_MS, type VoiceState } from "./voiceDetector";

export interface VoiceConversationProps {
  sendMessage(text: string): void;
  stopStreaming(): void;
  hardCancel?(): void;
  retractTurn?(text: string): void;
  contentVisible: boolean;
  tts: VoicePlayer;
  isLoading: boolean;
  /** The conversation this runs in; when it changes the voice conversation ends. */
  conversation: string;
}

export interface VoiceConversation {
  active: boolean;
  state: VoiceState;
  start(): void;
  stop(): void;
  transcript: string;
  bargeIn(): void;
  refusal: string | null;
  clearRefusal(): void;
}

const CONSTRAINTS: MediaTrackConstraints = { echoCancellation: true, noiseSuppression: true, autoGainControl: true };

/** Talking with the agent hands-free in the open conversation. */
export function useVoiceConversation(props: VoiceConversationProps): VoiceConversation {
  const services = useServices();
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const latest = useRef(props);
  latest.current = props;
  const servicesRef = useRef(services);
  servicesRef.current = services;
  const capture = useRef<MicCapture | null>(null);
  const detector = useRef<ReturnType<typeof setInterval> | null>(null);
  const starting = useRef(false);
  /** Grows with every start and stop: a microphone that opens after a stop is let go. */
  const attempt = useRef(0);

  const engineRef = useRef<VoiceEngine | null>(null);
  if (!engineRef.current) {
    engineRef.current = new VoiceEngine({
      sendMessage: (text) => latest.current.sendMessage(text),
      stopStreaming: () => latest.current.stopStreaming(),
      hardCancel: () => (latest.current.hardCancel ?? latest.current.stopStreaming)(),
      retractTurn: (text) => latest.current.retractTurn?.(text),
      contentVisible: () => latest.current.contentVisible,
      isLoading: () => latest.current.isLoading,
      player: () => latest.current.tts,
      conversation: () => latest.current.conversation,
      openSocket: () => {
        const dictation = servicesRef.current.dictation;
        if (!dictation) return null;
        try {
          return new (getTransport().WebSocket)(dictation.transcribeStreamWsUrl());
        } catch {
          return null;
        }
      },
      transcribeRaw: async (audio, rate, signal) => {
        const dictation = servicesRef.current.dictation;
        if (!dictation) return {};
        return dictation.transcribeRaw<{ text?: unknown }>(audio, rate, signal);
      },
      now: () => Date.now(),
      onChange: () => {
        if (!engineRef.current?.active) release();
        redraw();
      },
    });
  }
  const engine = engineRef.current;

  const release = () => {
    if (detector.current) clearInterval(detector.current);
    detector.current = null;
    capture.current?.close();
    capture.current = null;
  };

  const stop = useCallback(() => {
    attempt.current += 1;
    starting.current = false;
    if (engine.active) engine.stop();
    release();
  }, [engine]);

  const start = useCallback(() => {
    if (engine.active || starting.current) return;
    starting.current = true;
    attempt.current += 1;
    const mine = attempt.current;
    engine.refusal = null;
    const player = latest.current.tts;
    if (!player.autoPlay) player.toggleAutoPlay();
    void (async () => {
      try {
        const opened = await openMicCapture({
          workletUrl: servicesRef.current.dictation?.pcmWorkletUrl || PCM_WORKLET_URL,
          constraints: CONSTRAINTS,
          analyser: true,
          onChunk: (samples) => engine.chunk(samples),
        });
        if (mine !== attempt.current) {
          opened.close();
          return;
        }
        capture.current = opened;
        engine.begin();
        const frame = new Float32Array(2048);
        detector.current = setInterval(() => {
          if (capture.current?.analyser) engine.tick(analyserLevel(capture.current.analyser, frame));
        }, TICK_MS);
      } catch {
        // No microphone or no worklet: the conversation does not start.
        if (mine === attempt.current) release();
      } finally {
        if (mine === attempt.current) starting.current = false;
        redraw();
      }
    })();
  }, [engine]);

  // The player tells when it starts and when it finishes on its own.
  const { tts, isLoading, conversation } = props;
  useEffect(() => {
    tts.setOnPlaybackComplete(() => engine.playbackComplete());
    return () => tts.setOnPlaybackComplete(null);
  }, [tts.setOnPlaybackComplete, engine]);
  useEffect(() => {
    if (tts.playingId !== null) engine.playbackStarted();
  }, [tts.playingId, engine]);
  useEffect(() => {
    if (!isLoading) engine.checkDone();
  }, [isLoading, engine]);

  // A new conversation ends this one; so does leaving the view.
  useEffect(() => () => stop(), [conversation, stop]);

  return {
    active: engine.active,
    state: engine.state,
    start,
    stop,
    transcript: engine.transcript,
    bargeIn: () => engine.bargeIn(),
    refusal: engine.refusal,
    clearRefusal: () => {
      engine.refusal = null;
      redraw();
    },
  };
}
