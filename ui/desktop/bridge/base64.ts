// Standard Base64 for bodies and socket messages. Bytes become characters 32,768 at a
// time: handing a whole body to String.fromCharCode at once overflows the argument limit.
const SLICE = 32768;

type WithToBase64 = { toBase64?: () => string };

export function bytesToBase64(bytes: Uint8Array): string {
  // The engine's own encoder gives the same text without the detour through a string.
  if (typeof (bytes as unknown as WithToBase64).toBase64 === "function") return (bytes as unknown as WithToBase64).toBase64!();
  const parts: string[] = [];
  for (let start = 0; start < bytes.length; start += SLICE) {
    parts.push(String.fromCharCode.apply(null, bytes.subarray(start, start + SLICE) as unknown as number[]));
  }
  return btoa(parts.join(""));
}

type WithFromBase64 = { fromBase64?: (text: string) => Uint8Array };

/** Decodes one chunk; the engine's own decoder when it has one, as this is on the hot path. */
export function base64ToBytes(text: string): Uint8Array {
  const native = (Uint8Array as unknown as WithFromBase64).fromBase64;
  if (native) return native(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
  return bytes;
}
