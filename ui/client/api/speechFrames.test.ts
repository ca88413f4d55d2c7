import { expect, test } from "vitest";
import { MAX_SPEECH_FRAME, speechFrames } from "./speechFrames";

function frame(bytes: number[]): number[] {
  const length = bytes.length;
  return [(length >>> 24) & 255, (length >>> 16) & 255, (length >>> 8) & 255, length & 255, ...bytes];
}

function streamOf(chunks: number[][], onCancel?: () => void): ReadableStream<Uint8Array> {
  let index = 0;
  return new ReadableStream<Uint8Array>({
    pull(controller) {
      if (index < chunks.length) controller.enqueue(new Uint8Array(chunks[index++]!));
      else controller.close();
    },
    cancel: () => onCancel?.(),
  });
}

async function parts(stream: ReadableStream<Uint8Array>): Promise<number[][]> {
  const out: number[][] = [];
  for await (const part of speechFrames(stream)) {
    expect(part.type).toBe("audio/wav");
    out.push([...new Uint8Array(await part.arrayBuffer())]);
  }
  return out;
}

const first = [1, 2, 3];
const second = [9, 8, 7, 6, 5];
const bytes = [...frame(first), ...frame(second)];

test("yields each part whole wherever the reads split the stream", async () => {
  for (let cut = 0; cut <= bytes.length; cut += 1) {
    expect(await parts(streamOf([bytes.slice(0, cut), bytes.slice(cut)])), `cut at ${cut}`).toEqual([first, second]);
  }
  expect(await parts(streamOf(bytes.map((byte) => [byte])))).toEqual([first, second]);
});

test("drops a partial part at the end of the stream", async () => {
  const truncated = [...frame(first), ...frame(second).slice(0, 6)];
  expect(await parts(streamOf([truncated]))).toEqual([first]);
});

test("refuses a part longer than the cap instead of buffering it, and stops the stream", async () => {
  let cancelled = false;
  const huge = MAX_SPEECH_FRAME + 1;
  const header = [(huge >>> 24) & 255, (huge >>> 16) & 255, (huge >>> 8) & 255, huge & 255];
  const stream = streamOf([[...frame(first), ...header], [0, 0, 0]], () => {
    cancelled = true;
  });
  await expect(parts(stream)).rejects.toThrow(/over the limit/);
  expect(cancelled).toBe(true);
});

test("passes over a part of zero length and goes on with the next", async () => {
  expect(await parts(streamOf([[...frame([]), ...frame(second)]]))).toEqual([second]);
});
