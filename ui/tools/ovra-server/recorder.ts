/** What the server received, for tests to read back through the control surface. */
export interface ReceivedRequest {
  method: string;
  path: string;
  query: string;
  operation: string | null;
  headers: Record<string, string>;
  body: unknown;
}

export interface ReceivedFrame {
  socket: "realtime" | "transcribe" | "terminal";
  path: string;
  message: unknown;
}

// Headers a test may want to check; the rest (host, connection, ...) is noise.
const KEPT_HEADERS = ["accept-language", "content-type", "cookie", "x-api-key", "x-ovra-agent"];

export class Recorder {
  requests: ReceivedRequest[] = [];
  frames: ReceivedFrame[] = [];

  request(method: string, url: URL, operation: string | null, headers: Record<string, string | string[] | undefined>, body: unknown): void {
    const kept: Record<string, string> = {};
    for (const name of KEPT_HEADERS) {
      const value = headers[name];
      if (value !== undefined) kept[name] = Array.isArray(value) ? value.join(", ") : value;
    }
    this.requests.push({ method, path: url.pathname, query: url.search.replace(/^\?/, ""), operation, headers: kept, body });
  }

  frame(socket: ReceivedFrame["socket"], path: string, message: unknown): void {
    this.frames.push({ socket, path, message });
  }

  clear(): void {
    this.requests = [];
    this.frames = [];
  }
}
