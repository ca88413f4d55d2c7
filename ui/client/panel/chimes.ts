// The two notification chimes, drawn with Web Audio: short tones that swell in 10 ms and
// fade out by their end, so they never click. One audio context serves every chime.

export type ChimeKind = "chat" | "scheduled";

/** The part of an audio context a chime uses; a fake one records the calls in tests. */
export interface ChimeContext {
  readonly currentTime: number;
  readonly destination: AudioNode;
  createOscillator(): OscillatorNode;
  createGain(): GainNode;
}

interface Chime {
  wave: OscillatorType;
  gain: number;
  /** Each tone: frequency in hertz, start and length in seconds from now. */
  tones: readonly (readonly [number, number, number])[];
}

const CHIMES: Record<ChimeKind, Chime> = {
  chat: { wave: "sine", gain: 0.18, tones: [[880, 0, 0.09], [1320, 0.07, 0.12]] },
  scheduled: { wave: "triangle", gain: 0.22, tones: [[660, 0, 0.14], [880, 0.16, 0.14], [1175, 0.32, 0.22]] },
};

// An exponential ramp cannot start or end at zero, so silence is this small gain.
const SILENT = 0.0001;
const SWELL = 0.01;
const RELEASE = 0.02;

/** Schedules the chime's tones on the context, starting now. */
export function playChime(context: ChimeContext, kind: ChimeKind): void {
  const chime = CHIMES[kind];
  const now = context.currentTime;
  for (const [frequency, offset, length] of chime.tones) {
    const start = now + offset;
    const end = start + length;
    const oscillator = context.createOscillator();
    const gain = context.createGain();
    oscillator.type = chime.wave;
    oscillator.frequency.setValueAtTime(frequency, start);
    gain.gain.setValueAtTime(SILENT, start);
    gain.gain.exponentialRampToValueAtTime(chime.gain, start + SWELL);
    gain.gain.exponentialRampToValueAtTime(SILENT, end);
    oscillator.connect(gain);
    gain.connect(context.destination);
    oscillator.start(start);
    oscillator.stop(end + RELEASE);
  }
}

let shared: AudioContext | null = null;

/**
 * The page's one audio context, made on first use. A context made before the person
 * touched the page starts suspended, so it is resumed each time it is asked for.
 */
export function chimeContext(make: () => AudioContext | null = defaultContext): AudioContext | null {
  if (!shared) shared = make();
  if (shared && shared.state === "suspended") void shared.resume().catch(() => undefined);
  return shared;
}

function defaultContext(): AudioContext | null {
  const Constructor = typeof window === "undefined" ? undefined : (window.AudioContext ?? (window as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext);
  if (!Constructor) return null;
  try {
    return new Constructor();
  } catch {
    return null;
  }
}

/** Plays a chime on the shared context; silently nothing where the page has no audio. */
export function playTestChime(kind: ChimeKind): void {
  const context = chimeContext();
  if (context) playChime(context, kind);
}

/** Forgets the shared context (tests only). */
export function forgetChimeContext(): void {
  shared = null;
}
