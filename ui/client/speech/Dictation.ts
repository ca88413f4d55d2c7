import { AllowanceRefusedError } from "../api/errors";
import { getTransport } from "../api/transport";
import type { ServicesMap } from "../services/servicesMap";
import { PCM_WORKLET_URL } from "../services/servicesMap";
import { openMicCapture, type MicCapture } from "./micCapture";
import { KeptAudio, toPcm16 } from "./pcm";
import { dropTranscriptionSocket, finalizeAndWait, readTranscriptionFrame } from "./transcriptionFrames";

export type DictationService = NonNullable<ServicesMap["dictation"]>;
export type DictationPhase = "idle" | "starting" | "recording" | "processing";

export interface DictationEvents {
  onTranscript(text: string, final: boolean): void;
  onError(message: string): void;
  /** Anything shown changed: the phase, the error or the refusal. */
  onChange(): void;
}

export const DICTATION_ERRORS = {
  denied: "Microphone access denied",
  failed: "Failed to start recording",
  disconnected: "Microphone disconnected",
  transcription: "Transcription failed",
  unsupported: "Speech recognition not supported",
} as const;

/** How long the final text may take after "finalize". */
export const FINAL_WAIT_MS = 4000;
/** Continuous dictation keeps the newest two minutes of audio for the upload fallback. */
export const CONTINUOUS_KEPT_SECONDS = 120;
/**
 * One dictation (not continuous) records at most five minutes: at that length it ends
 * as if the person had pressed stop, so the kept audio stays bounded and none of what
 * was said is dropped from the upload.
 */
export const ONE_SHOT_KEPT_SECONDS = 300;

function microphoneError(error: unknown): string {
  const name = (error as { name?: unknown } | null)?.name;
  return name === "NotAllowedError" || name === "SecurityError" ? DICTATION_ERRORS.denied : DICTATION_ERRORS.failed;
}

/**
 * Dictation through the server: the microphone's 16-bit PCM streams to the transcription
 * socket while the person speaks and the final text comes back after "finalize"; when
 * the socket is missing, closed or gives no final text, the kept audio is uploaded.
 */
export class ServerDictation {
  phase: DictationPhase = "idle";
  error: string | null = null;
  refusal: string | null = null;
  /** Counts recordings; frames and results of an earlier one are dropped. */
  sessionId = 0;

  private capture: MicCapture | null = null;
  private socket: WebSocket | null = null;
  private kept = new KeptAudio(0);
  /** Samples after which a one-shot recording ends on its own. */
  private oneShotLimit = Infinity;
  private sent = false;
  private refused = false;
  private sampleRate = 16000;
  private finalWaiter: ((text: string | null) => void) | null = null;
  private disposed = false;

  constructor(
    private readonly service: DictationService,
    private readonly events: DictationEvents,
    private readonly options: { continuous?: boolean } = {},
  ) {}

  private set(patch: Partial<Pick<ServerDictation, "phase" | "error" | "refusal">>): void {
    Object.assign(this, patch);
    if (!this.disposed) this.events.onChange();
  }

  clearRefusal(): void {
    this.set({ refusal: null });
  }

  async start(): Promise<void> {
    if (this.phase !== "idle") return;
    this.sessionId += 1;
    const recording = this.sessionId;
    this.sent = false;
    this.refused = false;
    this.set({ phase: "starting", error: null });
    let capture: MicCapture;
    try {
      capture = await openMicCapture({
        workletUrl: this.service.pcmWorkletUrl || PCM_WORKLET_URL,
        constraints: true,
        onChunk: (samples) => this.onChunk(recording, samples),
        onTrackEnded: () => this.onTrackEnded(recording),
      });
    } catch (error) {
      if (this.disposed || recording !== this.sessionId) return;
      const message = microphoneError(error);
      this.set({ phase: "idle", error: message });
      this.events.onError(message);
      return;
    }
    if (this.disposed || recording !== this.sessionId) {
      capture.close();
      return;
    }
    this.capture = capture;
    this.sampleRate = capture.sampleRate;
    const continuous = this.options.continuous === true;
    this.kept = new KeptAudio(continuous ? CONTINUOUS_KEPT_SECONDS * capture.sampleRate : Infinity);
    this.oneShotLimit = continuous ? Infinity : ONE_SHOT_KEPT_SECONDS * capture.sampleRate;
    // The server hears 16 kHz only; at another rate everything goes by upload.
    if (capture.sampleRate === 16000) this.openSocket(recording);
    this.set({ phase: "recording" });
  }

  private openSocket(recording: number): void {
    let socket: WebSocket;
    try {
      socket = new (getTransport().WebSocket)(this.service.transcribeStreamWsUrl());
    } catch {
      return;
    }
    socket.binaryType = "arraybuffer";
    this.socket = socket;
    socket.onopen = () => {
      if (this.socket === socket) socket.send(JSON.stringify({ op: "reset" }));
    };
    socket.onmessage = (event: MessageEvent) => this.onFrame(socket, recording, event.data);
    socket.onclose = () => {
      if (this.socket === socket) this.finalWaiter?.(null);
    };
    socket.onerror = () => undefined;
  }

  private onChunk(recording: number, samples: Float32Array): void {
    if (recording !== this.sessionId || this.phase !== "recording") return;
    this.kept.push(samples);
    const socket = this.socket;
    if (socket && socket.readyState === WebSocket.OPEN) {
      try {
        socket.send(toPcm16(samples));
        this.sent = true;
      } catch {
        // The upload still has the audio.
      }
    }
    if (this.kept.samples >= this.oneShotLimit) void this.stop();
  }

  private onFrame(socket: WebSocket, recording: number, data: unknown): void {
    if (socket !== this.socket || recording !== this.sessionId) return;
    const frame = readTranscriptionFrame(data);
    if (!frame) return;
    if (frame.type === "partial") {
      if (frame.text !== "" && this.phase === "recording") this.events.onTranscript(frame.text, false);
    } else if (frame.type === "final") {
      this.finalWaiter?.(frame.text);
    } else if (frame.refusal !== null) {
      this.refused = true;
      if (this.phase === "recording") {
        this.releaseAudio();
        this.closeSocket();
        this.set({ phase: "idle", refusal: frame.refusal });
        this.events.onTranscript("", true);
      }
    }
  }

  private onTrackEnded(recording: number): void {
    if (recording !== this.sessionId || this.phase !== "recording") return;
    this.set({ error: DICTATION_ERRORS.disconnected });
    this.events.onError(DICTATION_ERRORS.disconnected);
    void this.stop();
  }

  private releaseAudio(): void {
    this.capture?.close();
    this.capture = null;
  }

  private closeSocket(): void {
    const socket = this.socket;
    this.socket = null;
    dropTranscriptionSocket(socket);
  }

  async stop(): Promise<void> {
    if (this.phase === "starting") {
      // The microphone is still being asked for: the start drops it once it opens.
      this.sessionId += 1;
      this.set({ phase: "idle" });
      return;
    }
    if (this.phase !== "recording") return;
    const recording = this.sessionId;
    this.releaseAudio();
    if (this.kept.empty && !this.sent) {
      this.closeSocket();
      this.set({ phase: "idle" });
      return;
    }
    this.set({ phase: "processing" });
    const socket = this.socket;
    if (this.sent && socket && socket.readyState === WebSocket.OPEN) {
      const text = await finalizeAndWait(socket, FINAL_WAIT_MS, (finish) => (this.finalWaiter = finish));
      if (recording !== this.sessionId) return;
      if (text !== null && text.trim() !== "") {
        this.closeSocket();
        this.events.onTranscript(text, true);
        this.set({ phase: "idle" });
        return;
      }
    }
    this.closeSocket();
    if (this.refused) {
      this.events.onTranscript("", true);
      this.set({ phase: "idle" });
      return;
    }
    await this.upload(recording);
  }

  private async upload(recording: number): Promise<void> {
    const audio = new Blob([toPcm16(this.kept.joined())], { type: "application/octet-stream" });
    this.kept.clear();
    try {
      const reply = await this.service.transcribeRaw<{ text?: unknown }>(audio, this.sampleRate);
      if (recording !== this.sessionId) return;
      const text = typeof reply?.text === "string" ? reply.text : "";
      this.events.onTranscript(text, true);
      this.set({ phase: "idle" });
    } catch (error) {
      if (recording !== this.sessionId) return;
      if (error instanceof AllowanceRefusedError) {
        this.set({ phase: "idle", refusal: error.message });
        this.events.onTranscript("", true);
        return;
      }
      const message = error instanceof Error && error.message ? error.message : DICTATION_ERRORS.transcription;
      this.set({ phase: "idle", error: message });
      this.events.onError(message);
    }
  }

  /** The composer went: the recording ends without a result. */
  dispose(): void {
    this.disposed = true;
    this.sessionId += 1;
    this.finalWaiter?.(null);
    this.releaseAudio();
    this.closeSocket();
  }
}
