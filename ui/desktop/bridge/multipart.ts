// multipart/form-data as the agent forwards it: our own encoding, because the page has
// no way to read back the bytes its own fetch would have produced for a form.

const encoder = new TextEncoder();
const CRLF = "\r\n";

function randomBoundary(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(12));
  return "----ovra-" + Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

/** Quotes, CR and LF would end the header value early or start a new header line. */
export function escapeName(name: string): string {
  return name.replace(/"/g, "%22").replace(/\r/g, "%0D").replace(/\n/g, "%0A");
}

function concat(parts: Uint8Array[]): Uint8Array {
  const total = parts.reduce((sum, part) => sum + part.length, 0);
  const bytes = new Uint8Array(total);
  let offset = 0;
  for (const part of parts) {
    bytes.set(part, offset);
    offset += part.length;
  }
  return bytes;
}

export async function encodeMultipart(form: FormData): Promise<{ bytes: Uint8Array; type: string }> {
  const boundary = randomBoundary();
  const parts: Uint8Array[] = [];
  for (const [name, value] of form.entries()) {
    let head = `--${boundary}${CRLF}Content-Disposition: form-data; name="${escapeName(name)}"`;
    if (typeof value === "string") {
      parts.push(encoder.encode(head + CRLF + CRLF), encoder.encode(value));
    } else {
      const file = value as Blob & { name?: string };
      const fileName = typeof file.name === "string" && file.name !== "" ? file.name : "blob";
      head += `; filename="${escapeName(fileName)}"${CRLF}Content-Type: ${file.type || "application/octet-stream"}`;
      parts.push(encoder.encode(head + CRLF + CRLF), new Uint8Array(await file.arrayBuffer()));
    }
    parts.push(encoder.encode(CRLF));
  }
  parts.push(encoder.encode(`--${boundary}--${CRLF}`));
  return { bytes: concat(parts), type: `multipart/form-data; boundary=${boundary}` };
}
