import { DICTATION_ERRORS, type DictationEvents, type DictationPhase } from "./Dictation";

interface RecognitionResult {
  isFinal: boolean;
  0: { transcript: string };
}
interface RecognitionEvent {
  resultIndex: number;
  results: ArrayLike<RecognitionResult>;
}
interface Recognition {
  lang: string;
  interimResults: boolean;
  continuous: boolean;
  onresult: ((event: RecognitionEvent) => void) | null;
  onerror: ((event: { error: string }) => void) | null;
  onend: (() => void) | null;
  start(): void;
  stop(): void;
  abort(): void;
}
type RecognitionConstructor = new () => Recognition;

/** The browser's own speech recognition, where it has one (never in the desktop window). */
export function browserRecognition(): RecognitionConstructor | null {
  const scope = globalThis as { SpeechRecognition?: RecognitionConstructor; webkitSpeechRecognition?: RecognitionConstructor };
  return scope.SpeechRecognition ?? scope.webkitSpeechRecognition ?? null;
}

export function recognitionError(name: string): string | null {
  if (name === "no-speech" || name === "aborted") return null;
  if (name === "not-allowed") return DICTATION_ERRORS.denied;
  if (name === "network") return "Network error - check internet connection";
  return `Speech recognition error: ${name}`;
}

/**
 * Dictation through the browser's recognition: interim words as they come; the final
 * pieces together when recognition ends, or at once (restarting on end) when continuous.
 */
export class BrowserDictation {
  phase: DictationPhase = "idle";
  error: string | null = null;
  refusal: string | null = null;
  sessionId = 0;
  private recognition: Recognition | null = null;
  private finals = "";
  private stopping = false;

  constructor(
    private readonly Recognition: RecognitionConstructor,
    private readonly events: DictationEvents,
    private readonly options: { language?: string; continuous?: boolean } = {},
  ) {}

  clearRefusal(): void {}

  async start(): Promise<void> {
    if (this.phase !== "idle") return;
    this.sessionId += 1;
    this.finals = "";
    this.stopping = false;
    const recognition = new this.Recognition();
    recognition.lang = this.options.language ?? "en-US";
    recognition.interimResults = true;
    recognition.continuous = Boolean(this.options.continuous);
    recognition.onresult = (event) => {
      let interim = "";
      for (let i = event.resultIndex; i < event.results.length; i += 1) {
        const result = event.results[i]!;
        if (result.isFinal) {
          if (this.options.continuous) this.events.onTranscript(result[0].transcript, true);
          else this.finals += result[0].transcript;
        } else {
          interim += result[0].transcript;
        }
      }
      if (interim) this.events.onTranscript(interim, false);
    };
    recognition.onerror = (event) => {
      const message = recognitionError(event.error);
      if (message === null) return;
      this.error = message;
      this.events.onError(message);
      this.events.onChange();
    };
    recognition.onend = () => {
      if (this.options.continuous && !this.stopping && this.recognition === recognition) {
        try {
          recognition.start();
          return;
        } catch {
          // Fall through and finish.
        }
      }
      if (this.recognition !== recognition) return;
      this.recognition = null;
      if (!this.options.continuous) this.events.onTranscript(this.finals, true);
      this.phase = "idle";
      this.events.onChange();
    };
    this.recognition = recognition;
    this.error = null;
    this.phase = "recording";
    this.events.onChange();
    try {
      recognition.start();
    } catch {
      this.recognition = null;
      this.phase = "idle";
      this.error = DICTATION_ERRORS.failed;
      this.events.onError(DICTATION_ERRORS.failed);
      this.events.onChange();
    }
  }

  async stop(): Promise<void> {
    this.stopping = true;
    this.recognition?.stop();
  }

  dispose(): void {
    const recognition = this.recognition;
    this.recognition = null;
    recognition?.abort();
  }
}
