/** The part of an audio element the preview uses; injectable so tests can drive it. */
export interface PreviewAudio {
  play(): Promise<void>;
  pause(): void;
  onended: (() => void) | null;
  onerror: (() => void) | null;
}

export interface PreviewPlayerParts {
  createAudio(url: string): PreviewAudio;
  createUrl(blob: Blob): string;
  revokeUrl(url: string): void;
}

const browserParts: PreviewPlayerParts = {
  createAudio: (url) => new Audio(url) as unknown as PreviewAudio,
  createUrl: (blob) => URL.createObjectURL(blob),
  revokeUrl: (url) => URL.revokeObjectURL(url),
};

/**
 * One voice sample at a time. Each sample's object address is released exactly once:
 * when it ends, when it fails, or when a newer sample (or closing the dialog) stops it,
 * so previews never pile up in memory.
 */
export class PreviewPlayer {
  private current: { audio: PreviewAudio; url: string } | null = null;

  constructor(private readonly parts: PreviewPlayerParts = browserParts) {}

  stop(): void {
    const playing = this.current;
    if (!playing) return;
    this.current = null;
    playing.audio.onended = null;
    playing.audio.onerror = null;
    playing.audio.pause();
    this.parts.revokeUrl(playing.url);
  }

  /** Plays a sample; rejects when it cannot be played (the address is released then too). */
  async play(blob: Blob): Promise<void> {
    this.stop();
    const url = this.parts.createUrl(blob);
    const audio = this.parts.createAudio(url);
    const entry = { audio, url };
    this.current = entry;
    const finish = () => {
      if (this.current === entry) this.stop();
    };
    audio.onended = finish;
    audio.onerror = finish;
    try {
      await audio.play();
    } catch (error) {
      finish();
      throw error;
    }
  }
}
