// The hands-free conversation's decisions, free of audio and timers: the states and
// their transitions, the adaptive speech threshold, the test for an unfinished
// utterance, and one tick of the listening detector. The hook feeds levels and times.

export type VoiceState = "IDLE" | "LISTENING" | "TRANSCRIBING" | "WAITING" | "AGENT_SPEAKING";

export type VoiceEvent =
  | "start"
  | "stop"
  | "silence_detected"
  | "text_ready"
  | "text_empty"
  | "tts_started"
  | "agent_done_no_tts"
  | "retract"
  | "playback_done"
  | "barge_in";

const TRANSITIONS: Record<VoiceState, Partial<Record<VoiceEvent, VoiceState>>> = {
  IDLE: { start: "LISTENING" },
  LISTENING: { silence_detected: "TRANSCRIBING", stop: "IDLE" },
  TRANSCRIBING: { text_ready: "WAITING", text_empty: "LISTENING", stop: "IDLE" },
  WAITING: { tts_started: "AGENT_SPEAKING", agent_done_no_tts: "LISTENING", retract: "LISTENING", stop: "IDLE" },
  AGENT_SPEAKING: { playback_done: "LISTENING", barge_in: "LISTENING", stop: "IDLE" },
};

/** The state an event leads to, or null when the event does not apply in this state. */
export function nextVoiceState(state: VoiceState, event: VoiceEvent): VoiceState | null {
  return TRANSITIONS[state][event] ?? null;
}

export const SAMPLE_RATE = 16000;
export const INITIAL_THRESHOLD = 0.04;
export const TICK_MS = 60;
export const NOISE_HISTORY = 500;
export const MIN_HISTORY = 25;
export const END_OF_SPEECH_MS = 600;
export const END_OF_SPEECH_UNFINISHED_MS = 1200;
export const MIN_UTTERANCE_MS = 400;
export const MIN_TRANSCRIBE_SAMPLES = 6400;
export const GUARD_MS = 400;
export const PRE_ROLL_SAMPLES = 16000;
export const TRAILING_WINDOW = 960;
export const SPEECH_SMOOTHING = 0.2;
export const BARGE_IN = { size: 6, needed: 4 } as const;
export const RETRACTION = { size: 4, needed: 3 } as const;
export const REVERSAL_MS = 8000;
export const STREAM_FINAL_MS = 1500;
export const SAFETY_MS = 2000;

/** The value at rank round(p/100 × (n − 1)) of sorted levels. */
function percentile(sorted: readonly number[], p: number): number {
  return sorted[Math.round((p / 100) * (sorted.length - 1))]!;
}

/**
 * The speech threshold the room's noise suggests: the geometric mean of the 10th and 75th
 * percentiles of the recent levels, when the two are far enough apart to tell speech from
 * noise; otherwise the current threshold stays.
 */
export function adaptiveThreshold(history: readonly number[], current: number): number {
  if (history.length < MIN_HISTORY) return current;
  const sorted = [...history].sort((a, b) => a - b);
  const p10 = Math.max(percentile(sorted, 10), 0.00001);
  const p75 = Math.max(percentile(sorted, 75), 0.0001);
  if (p75 < 2 * p10 || p75 < 0.002) return current;
  return Math.sqrt(p10 * p75);
}

const TRAILING = new Set(
  ("and or but so because that which who the a an to of for with in on at is was are were i we they it my " +
    "your like about from if when then very more some any as by y o pero porque que el la los las un una de " +
    "del para por con en es son era mi tu su como cuando si entonces muy más también al").split(" "),
);
const SUBORDINATING = new Set(
  "if when while because although though unless since before after whenever whereas".split(" "),
);

/** Whether the words heard so far seem to stop mid-sentence, so the speaker gets longer to go on. */
export function isUnfinished(text: string): boolean {
  const words = text
    .split(/\s+/)
    .map((word) => word.replace(/^[.,;:!?¡¿"']+|[.,;:!?¡¿"']+$/g, "").toLowerCase())
    .filter((word) => word !== "");
  if (words.length === 0) return false;
  if (TRAILING.has(words[words.length - 1]!)) return true;
  return words.slice(-6, -1).some((word) => SUBORDINATING.has(word));
}

/** Whether a turn sent at `sentAt` may still be taken back at `now`. */
export function mayRetract(sentAt: number, now: number): boolean {
  return now - sentAt <= REVERSAL_MS;
}

/** The level that interrupts the agent's speech: near the user's own speaking level. */
export function bargeInThreshold(speechLevel: number | null): number {
  if (speechLevel === null) return 0.15;
  return Math.min(0.15, Math.max(0.06, 0.7 * speechLevel));
}

/** A sliding window of loud/quiet ticks; it fires once full with enough loud ones. */
export function pushWindow(window: readonly boolean[], loud: boolean, size: number): boolean[] {
  return [...window, loud].slice(-size);
}

export function windowFires(window: readonly boolean[], size: number, needed: number): boolean {
  return window.length >= size && window.filter(Boolean).length >= needed;
}

export interface ListenState {
  history: number[];
  threshold: number;
  speechLevel: number | null;
  capturing: boolean;
  speechStart: number | null;
  silenceStart: number | null;
  guardUntil: number;
}

export function initialListen(now: number, threshold = INITIAL_THRESHOLD): ListenState {
  return {
    history: [],
    threshold,
    speechLevel: null,
    capturing: false,
    speechStart: null,
    silenceStart: null,
    guardUntil: now + GUARD_MS,
  };
}

/** Back to listening: the guard starts again, capture and timings are cleared. */
export function rearm(state: ListenState, now: number, guard = true): ListenState {
  return { ...state, capturing: false, speechStart: null, silenceStart: null, guardUntil: guard ? now + GUARD_MS : now };
}

/** Capture starts now (speech heard, a barge-in or a retraction). */
export function startCapture(state: ListenState, now: number): ListenState {
  return { ...state, capturing: true, speechStart: now, silenceStart: null };
}

export type ListenOutcome = "none" | "speech_started" | "utterance_ended" | "utterance_dropped";

/**
 * One tick of the detector while listening, given the level and the words the streamed
 * transcription has committed. Speech starts capture; enough silence after it ends the
 * utterance, which is dropped when it was shorter than the minimum.
 */
export function listenTick(state: ListenState, level: number, now: number, committed: string): [ListenState, ListenOutcome] {
  if (now < state.guardUntil) return [state, "none"];
  const history = [...state.history, level].slice(-NOISE_HISTORY);
  const threshold = adaptiveThreshold(history, state.threshold);
  let next: ListenState = { ...state, history, threshold };
  if (level > threshold) {
    const speechLevel =
      next.speechLevel === null ? level : (1 - SPEECH_SMOOTHING) * next.speechLevel + SPEECH_SMOOTHING * level;
    next = { ...next, speechLevel, silenceStart: null };
    if (!next.capturing) return [startCapture(next, now), "speech_started"];
    return [next, "none"];
  }
  if (!next.capturing) return [next, "none"];
  if (next.silenceStart === null) next = { ...next, silenceStart: now };
  const allowed = isUnfinished(committed) ? END_OF_SPEECH_UNFINISHED_MS : END_OF_SPEECH_MS;
  if (now - next.silenceStart! < allowed) return [next, "none"];
  const lasted = next.silenceStart! - (next.speechStart ?? next.silenceStart!);
  const ended: ListenState = { ...next, capturing: false, speechStart: null, silenceStart: null };
  return [ended, lasted >= MIN_UTTERANCE_MS ? "utterance_ended" : "utterance_dropped"];
}

/**
 * How many samples of the joined utterance to upload: trailing windows quieter than the
 * threshold are cut from the end while more than one window remains.
 */
export function trimmedLength(samples: Float32Array, threshold: number): number {
  let end = samples.length;
  while (end > TRAILING_WINDOW) {
    const window = samples.subarray(end - TRAILING_WINDOW, end);
    if (rms(window) >= threshold) break;
    end -= TRAILING_WINDOW;
  }
  return end;
}

/** The root mean square of samples: the level the detector works with. */
export function rms(samples: ArrayLike<number>): number {
  if (samples.length === 0) return 0;
  let sum = 0;
  for (let i = 0; i < samples.length; i += 1) sum += samples[i]! * samples[i]!;
  return Math.sqrt(sum / samples.length);
}
