import type { EncodedAttachment } from "./types";

// btoa takes a binary string; building it in slices keeps huge files off the argument limit.
const SLICE = 0x8000;

/** A file read whole and written as standard base64, with its name; rejects when the file cannot be read. */
export async function encodeFile(file: File): Promise<EncodedAttachment> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  let binary = "";
  for (let offset = 0; offset < bytes.length; offset += SLICE) {
    binary += String.fromCharCode(...bytes.subarray(offset, offset + SLICE));
  }
  return { name: file.name, content_base64: btoa(binary) };
}
