/** The microphone running through the "pcm-capture" worklet, and how to let it go. */
export interface MicCapture {
  stream: MediaStream;
  context: AudioContext;
  sampleRate: number;
  /** Present when asked for: the level meter of the voice conversation. */
  analyser: AnalyserNode | null;
  close(): void;
}

export interface MicOptions {
  workletUrl: string;
  constraints: MediaTrackConstraints | true;
  analyser?: boolean;
  onChunk(samples: Float32Array): void;
  onTrackEnded?(): void;
}

export const WORKLET_PROCESSOR = "pcm-capture";

/**
 * Opens the microphone and an audio context asked for 16 kHz, and runs the microphone
 * through the capture worklet (and, when asked, an analyser). Whatever was opened is
 * released again when a later step fails.
 */
export async function openMicCapture(options: MicOptions): Promise<MicCapture> {
  const stream = await navigator.mediaDevices.getUserMedia({ audio: options.constraints });
  let context: AudioContext | null = null;
  try {
    context = new AudioContext({ sampleRate: 16000 });
    await context.audioWorklet.addModule(options.workletUrl);
    const source = context.createMediaStreamSource(stream);
    const node = new AudioWorkletNode(context, WORKLET_PROCESSOR);
    node.port.onmessage = (event: MessageEvent) => {
      const data = event.data as { type?: unknown; data?: unknown };
      if (data?.type === "pcm" && data.data instanceof Float32Array) options.onChunk(data.data);
    };
    source.connect(node);
    let analyser: AnalyserNode | null = null;
    if (options.analyser) {
      analyser = context.createAnalyser();
      analyser.fftSize = 2048;
      source.connect(analyser);
    }
    for (const track of stream.getAudioTracks()) track.addEventListener("ended", () => options.onTrackEnded?.());
    if (context.state === "suspended") await context.resume().catch(() => undefined);
    const opened = context;
    return {
      stream,
      context: opened,
      sampleRate: opened.sampleRate,
      analyser,
      close() {
        node.port.onmessage = null;
        source.disconnect();
        node.disconnect();
        for (const track of stream.getTracks()) track.stop();
        void opened.close().catch(() => undefined);
      },
    };
  } catch (error) {
    for (const track of stream.getTracks()) track.stop();
    void context?.close().catch(() => undefined);
    throw error;
  }
}

/** The level of one analyser frame: the root mean square of its time-domain samples. */
export function analyserLevel(analyser: AnalyserNode, buffer: Float32Array<ArrayBuffer>): number {
  analyser.getFloatTimeDomainData(buffer);
  let sum = 0;
  for (let i = 0; i < buffer.length; i += 1) sum += buffer[i]! * buffer[i]!;
  return Math.sqrt(sum / buffer.length);
}
