import { expect, test } from "vitest";
import { newUuid } from "./uuid";

test("without the platform's own, builds a version 4 UUID with the variant bits set", () => {
  const allOnes = { getRandomValues: <T extends ArrayBufferView | null>(array: T) => (new Uint8Array(array!.buffer).fill(0xff), array) };
  expect(newUuid(allOnes as Pick<Crypto, "getRandomValues">)).toBe("ffffffff-ffff-4fff-bfff-ffffffffffff");
  const allZeros = { getRandomValues: <T,>(array: T) => array };
  expect(newUuid(allZeros as unknown as Pick<Crypto, "getRandomValues">)).toBe("00000000-0000-4000-8000-000000000000");
});
