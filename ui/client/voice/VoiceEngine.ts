import { AllowanceRefusedError } from "../api/errors";
import { joinChunks, toPcm16 } from "../speech/pcm";
import { dropTranscriptionSocket, finalizeAndWait, readTranscriptionFrame } from "../speech/transcriptionFrames";
import {
  BARGE_IN,
  INITIAL_THRESHOLD,
  MIN_TRANSCRIBE_SAMPLES,
  PRE_ROLL_SAMPLES,
  RETRACTION,
  REVERSAL_MS,
  SAFETY_MS,
  STREAM_FINAL_MS,
  bargeInThreshold,
  initialListen,
  listenTick,
  mayRetract,
  nextVoiceState,
  pushWindow,
  rearm,
  startCapture,
  trimmedLength,
  windowFires,
  type ListenState,
  type VoiceEvent,
  type VoiceState,
} from "./voiceDetector";

/** The read-aloud player as the voice conversation sees it. */
export interface VoicePlayer {
  playingId: string | null;
  loadingId: string | null;
  autoPlay: boolean;
  toggleAutoPlay(): void;
  stop(): void;
  setOnPlaybackComplete(callback: (() => void) | null): void;
}

/** Everything outside the decisions: the view's callbacks, the player, audio, socket and clock. */
export interface VoiceDeps {
  sendMessage(text: string): void;
  stopStreaming(): void;
  hardCancel?(): void;
  retractTurn?(text: string): void;
  contentVisible(): boolean;
  isLoading(): boolean;
  player(): VoicePlayer;
  /** The conversation the voice conversation runs in now. */
  conversation(): string;
  openSocket(): WebSocket | null;
  transcribeRaw(audio: Blob, sampleRate: number, signal: AbortSignal): Promise<{ text?: unknown }>;
  now(): number;
  onChange(): void;
}

interface Held {
  text: string;
  conversation: string;
}

/**
 * The hands-free conversation's working state and decisions: it takes chunks of audio
 * and one level per tick, runs the detector, streams or uploads each utterance, sends
 * the words, and follows the player to know when to listen again.
 */
export class VoiceEngine {
  state: VoiceState = "IDLE";
  active = false;
  transcript = "";
  refusal: string | null = null;

  private listen: ListenState;
  private utterance: Float32Array[] = [];
  private preRoll: Float32Array[] = [];
  private committed = "";
  private held: Held | null = null;
  private lastSent: { text: string; sentAt: number } | null = null;
  private socket: WebSocket | null = null;
  private live = false;
  private finalWaiter: ((text: string | null) => void) | null = null;
  private upload: AbortController | null = null;
  private bargeWindow: boolean[] = [];
  private retractWindow: boolean[] = [];
  private resendTimer: ReturnType<typeof setTimeout> | null = null;
  private lastSafety = 0;

  constructor(private readonly deps: VoiceDeps) {
    this.listen = initialListen(deps.now());
  }

  private transition(event: VoiceEvent): boolean {
    const next = nextVoiceState(this.state, event);
    if (next === null) {
      // Diagnostics only: an event that does not apply in this state changes nothing.
      console.debug(`voice conversation: ${event} ignored in ${this.state}`);
      return false;
    }
    this.state = next;
    this.deps.onChange();
    return true;
  }

  /** Called once the microphone runs; the caller undoes everything when this throws. */
  begin(): void {
    this.refusal = null;
    this.active = true;
    this.ensureSocket();
    this.transition("start");
    this.rearm();
  }

  private ensureSocket(): void {
    if (this.socket && this.socket.readyState <= WebSocket.OPEN) return;
    const socket = this.deps.openSocket();
    this.socket = socket;
    if (!socket) return;
    socket.binaryType = "arraybuffer";
    socket.onmessage = (event: MessageEvent) => this.onFrame(socket, event.data);
    socket.onclose = () => {
      if (this.socket !== socket) return;
      this.live = false;
      this.finalWaiter?.(null);
    };
  }

  private rearm(guard = true): void {
    this.listen = rearm(this.listen, this.deps.now(), guard);
    this.retractWindow = [];
    this.bargeWindow = [];
    this.utterance = [];
    this.preRoll = [];
    this.committed = "";
    this.lastSent = null;
  }

  /** One chunk from the capture worklet. */
  chunk(samples: Float32Array): void {
    if (this.state === "LISTENING" && this.listen.capturing) {
      this.utterance.push(samples);
      const socket = this.socket;
      if (this.live && socket && socket.readyState === WebSocket.OPEN) {
        try {
          socket.send(toPcm16(samples));
        } catch {
          this.live = false;
        }
      }
    } else if (this.state !== "IDLE") {
      this.preRoll.push(samples);
      let total = this.preRoll.reduce((sum, chunk) => sum + chunk.length, 0);
      while (total > PRE_ROLL_SAMPLES && this.preRoll.length > 1) total -= this.preRoll.shift()!.length;
    }
  }

  private onFrame(socket: WebSocket, data: unknown): void {
    if (socket !== this.socket) return;
    const frame = readTranscriptionFrame(data);
    if (!frame) return;
    if (frame.type === "partial") {
      if (!this.live) return;
      this.transcript = frame.text;
      this.committed = frame.committed;
      this.deps.onChange();
    } else if (frame.type === "final") {
      this.finalWaiter?.(frame.text);
    } else if (frame.refusal !== null) {
      this.refuse(frame.refusal);
    }
  }

  private refuse(message: string): void {
    // Nothing said before the refusal goes out afterwards, here or elsewhere.
    this.held = null;
    this.refusal = message;
    this.stop();
  }

  /** Capture starts now, with the pre-roll as the utterance's beginning. */
  private beginUtterance(): void {
    this.listen = startCapture(this.listen, this.deps.now());
    this.utterance = [...this.preRoll];
    this.preRoll = [];
    this.committed = "";
    this.live = false;
    this.transcript = this.held?.text ?? "";
    this.deps.onChange();
    this.ensureSocket();
    const socket = this.socket;
    if (socket && socket.readyState === WebSocket.OPEN) {
      try {
        socket.send(JSON.stringify({ op: "reset" }));
        for (const chunk of this.utterance) socket.send(toPcm16(chunk));
        this.live = true;
      } catch {
        this.live = false;
      }
    }
  }

  /** One detector tick with the analyser's level. */
  tick(level: number): void {
    if (!this.active) return;
    const now = this.deps.now();
    if (now - this.lastSafety >= SAFETY_MS) {
      this.lastSafety = now;
      this.checkDone();
    }
    switch (this.state) {
      case "AGENT_SPEAKING": {
        this.bargeWindow = pushWindow(this.bargeWindow, level > bargeInThreshold(this.listen.speechLevel), BARGE_IN.size);
        if (windowFires(this.bargeWindow, BARGE_IN.size, BARGE_IN.needed)) this.bargeIn();
        return;
      }
      case "TRANSCRIBING":
      case "WAITING": {
        this.retractWindow = pushWindow(this.retractWindow, level > this.listen.threshold, RETRACTION.size);
        if (!windowFires(this.retractWindow, RETRACTION.size, RETRACTION.needed)) return;
        if (this.deps.contentVisible()) this.retractWindow = [];
        else this.tryRetract();
        return;
      }
      case "LISTENING": {
        const [next, outcome] = listenTick(this.listen, level, now, this.committed);
        this.listen = next;
        if (outcome === "speech_started") {
          this.cancelResend();
          this.beginUtterance();
        } else if (outcome === "utterance_ended") {
          const chunks = this.utterance;
          this.utterance = [];
          this.transition("silence_detected");
          void this.finishUtterance(chunks);
        } else if (outcome === "utterance_dropped") {
          this.utterance = [];
          this.live = false;
        }
        return;
      }
      default:
        return;
    }
  }

  private async finishUtterance(chunks: Float32Array[]): Promise<void> {
    const samples = chunks.reduce((sum, chunk) => sum + chunk.length, 0);
    const socket = this.socket;
    if (this.live && samples >= MIN_TRANSCRIBE_SAMPLES && socket && socket.readyState === WebSocket.OPEN) {
      this.live = false;
      const text = await finalizeAndWait(socket, STREAM_FINAL_MS, (finish) => (this.finalWaiter = finish));
      if (this.state !== "TRANSCRIBING") return;
      if (text !== null) {
        if (text.trim() === "") this.empty();
        else this.ready(text);
        return;
      }
    }
    this.live = false;
    await this.uploadUtterance(chunks, samples);
  }

  private async uploadUtterance(chunks: Float32Array[], samples: number): Promise<void> {
    if (samples < MIN_TRANSCRIBE_SAMPLES) return this.empty();
    const joined = joinChunks(chunks);
    const audio = joined.subarray(0, trimmedLength(joined, this.listen.threshold));
    this.upload?.abort();
    const abort = new AbortController();
    this.upload = abort;
    try {
      const reply = await this.deps.transcribeRaw(new Blob([toPcm16(audio)]), 16000, abort.signal);
      if (abort.signal.aborted || this.state !== "TRANSCRIBING") return;
      const text = typeof reply?.text === "string" ? reply.text : "";
      if (text.trim() === "") this.empty();
      else this.ready(text);
    } catch (error) {
      if (abort.signal.aborted) return;
      if (error instanceof AllowanceRefusedError) return this.refuse(error.message);
      if (this.state === "TRANSCRIBING") this.empty();
    } finally {
      if (this.upload === abort) this.upload = null;
    }
  }

  private empty(): void {
    this.transcript = "";
    if (this.transition("text_empty")) this.rearm();
  }

  private ready(text: string): void {
    if (this.transition("text_ready")) this.send(text);
  }

  /** Sends the words, with a retracted turn's words in front when they belong here. */
  private send(text: string): void {
    const held = this.held && this.held.conversation === this.deps.conversation() ? this.held.text.trim() : "";
    const joined = [held, text.trim()].filter((part) => part !== "").join(" ");
    this.held = null;
    if (joined === "") return;
    this.lastSent = { text: joined, sentAt: this.deps.now() };
    this.deps.sendMessage(joined);
  }

  private tryRetract(): void {
    this.retractWindow = [];
    if (this.state !== "WAITING" || !this.deps.retractTurn) return;
    const last = this.lastSent;
    if (!last || !mayRetract(last.sentAt, this.deps.now())) return;
    this.deps.player().stop();
    this.deps.retractTurn(last.text);
    this.transition("retract");
    const preRoll = this.preRoll;
    this.rearm(false);
    this.preRoll = preRoll;
    this.held = { text: last.text, conversation: this.deps.conversation() };
    this.beginUtterance();
    this.cancelResend();
    this.resendTimer = setTimeout(() => {
      this.resendTimer = null;
      if (this.state !== "LISTENING" || this.listen.capturing || !this.held) return;
      this.transition("silence_detected");
      this.ready("");
    }, REVERSAL_MS);
  }

  private cancelResend(): void {
    if (this.resendTimer) clearTimeout(this.resendTimer);
    this.resendTimer = null;
  }

  /** The person talks over the agent (or taps the orb): its speech stops and listening starts at once. */
  bargeIn(): void {
    if (this.state !== "AGENT_SPEAKING") return;
    this.deps.player().stop();
    if (this.deps.hardCancel) this.deps.hardCancel();
    else this.deps.stopStreaming();
    this.transition("barge_in");
    const preRoll = this.preRoll;
    this.rearm(false);
    this.preRoll = preRoll;
    this.beginUtterance();
  }

  /** The player began to speak. */
  playbackStarted(): void {
    if (this.state === "WAITING") this.transition("tts_started");
  }

  /** The player finished on its own. */
  playbackComplete(): void {
    if (this.state === "AGENT_SPEAKING" && this.transition("playback_done")) this.rearm();
    else if (this.state === "WAITING" && this.transition("agent_done_no_tts")) this.rearm();
  }

  /** The reply is over and nothing is being spoken: back to listening. */
  checkDone(): void {
    if (this.state !== "WAITING" && this.state !== "AGENT_SPEAKING") return;
    const player = this.deps.player();
    if (this.deps.isLoading() || player.playingId !== null || player.loadingId !== null) return;
    this.playbackComplete();
  }

  /**
   * Ends the conversation. A held retracted turn goes out now, but only into the
   * conversation it was spoken in.
   */
  stop(): void {
    this.active = false;
    this.transition("stop");
    if (this.held) this.send("");
    this.held = null;
    this.cancelResend();
    this.retractWindow = [];
    this.bargeWindow = [];
    this.listen = initialListen(this.deps.now(), INITIAL_THRESHOLD);
    this.utterance = [];
    this.preRoll = [];
    this.upload?.abort();
    this.upload = null;
    this.finalWaiter?.(null);
    const socket = this.socket;
    this.socket = null;
    this.live = false;
    dropTranscriptionSocket(socket);
    this.deps.player().stop();
    this.transcript = "";
    this.deps.onChange();
  }
}

