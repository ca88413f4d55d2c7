import { expect, test } from "vitest";
import { PreviewPlayer, type PreviewAudio } from "./previewPlayer";

function parts(failPlay = false) {
  const revoked: string[] = [];
  const audios: (PreviewAudio & { paused: boolean })[] = [];
  let made = 0;
  return {
    revoked,
    audios,
    parts: {
      createUrl: () => `blob:${++made}`,
      revokeUrl: (url: string) => void revoked.push(url),
      createAudio: () => {
        const audio = {
          paused: false,
          onended: null as (() => void) | null,
          onerror: null as (() => void) | null,
          play: () => (failPlay ? Promise.reject(new Error("no audio")) : Promise.resolve()),
          pause() {
            audio.paused = true;
          },
        };
        audios.push(audio);
        return audio;
      },
    },
  };
}

test("a new preview stops the old one and releases its address, each address once", async () => {
  const fake = parts();
  const player = new PreviewPlayer(fake.parts);
  await player.play(new Blob(["a"]));
  await player.play(new Blob(["b"]));
  expect(fake.audios[0]!.paused).toBe(true);
  expect(fake.revoked).toEqual(["blob:1"]);
  fake.audios[1]!.onended?.();
  expect(fake.revoked).toEqual(["blob:1", "blob:2"]);
  player.stop();
  fake.audios[0]!.onended?.();
  expect(fake.revoked).toEqual(["blob:1", "blob:2"]);
});

test("a sample that cannot play is released and reported", async () => {
  const fake = parts(true);
  const player = new PreviewPlayer(fake.parts);
  await expect(player.play(new Blob(["a"]))).rejects.toThrow("no audio");
  expect(fake.revoked).toEqual(["blob:1"]);
});
