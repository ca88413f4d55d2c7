// The microphone's audio thread: copies the first channel of each render quantum and
// posts the samples to the page in batches of at least 1,600 (about 100 ms at 16 kHz),
// handing the buffer over rather than copying it. It never stops on its own: the page
// disconnects it when the recording ends.
const BATCH = 1600;

class PCMCaptureProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.pending = [];
    this.count = 0;
  }

  process(inputs) {
    const channel = inputs[0] && inputs[0][0];
    if (channel && channel.length > 0) {
      // The engine reuses its input arrays between quanta: keep a copy.
      this.pending.push(channel.slice());
      this.count += channel.length;
      if (this.count >= BATCH) {
        const data = new Float32Array(this.count);
        let at = 0;
        for (const piece of this.pending) {
          data.set(piece, at);
          at += piece.length;
        }
        this.pending = [];
        this.count = 0;
        this.port.postMessage({ type: "pcm", data }, [data.buffer]);
      }
    }
    return true;
  }
}

registerProcessor("pcm-capture", PCMCaptureProcessor);
