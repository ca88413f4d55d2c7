// One terminal connection: the socket to the conversation's workspace shell and the
// emulator it draws into. Kept apart from the emulator's own code so the framing (the
// resize messages, UTF-8 keystrokes, the closing note) is checked without a browser.
import { getTransport } from "../api/transport";

/** What the session needs of the emulator (xterm.js in the product). */
export interface TerminalScreen {
  readonly rows: number;
  readonly cols: number;
  write(data: string | Uint8Array): void;
  onData(listener: (data: string) => void): { dispose(): void };
  focus(): void;
}

export interface TerminalSessionOptions {
  /** The terminal socket's path, which never carries a key. */
  path: string;
  screen: TerminalScreen;
  /** Fits the emulator to its box; the session then tells the server the new size. */
  fit: () => void;
  /** A key to send as the first message, where the page has one and no session stands for it. */
  apiKey?: string | null;
  /** The closing note's text ("session ended", translated). */
  endedText: string;
}

export interface TerminalSession {
  /** Refits and reports the size; called when the emulator's box changes. */
  refit(): void;
  close(): void;
}

const encoder = new TextEncoder();

export function openTerminalSession(options: TerminalSessionOptions): TerminalSession {
  const { screen } = options;
  const socket = new (getTransport().WebSocket)(options.path);
  socket.binaryType = "arraybuffer";
  let open = false;
  let closed = false;

  const sendSize = () => {
    if (!open || socket.readyState !== WebSocket.OPEN) return;
    const rows = Math.max(1, Math.floor(screen.rows));
    const cols = Math.max(1, Math.floor(screen.cols));
    socket.send(JSON.stringify({ type: "resize", rows, cols }));
  };
  const refit = () => {
    options.fit();
    sendSize();
  };

  socket.onopen = () => {
    open = true;
    if (options.apiKey) socket.send(JSON.stringify({ type: "auth", api_key: options.apiKey }));
    screen.focus();
    refit();
  };
  socket.onmessage = (event: MessageEvent) => {
    if (typeof event.data === "string") screen.write(event.data);
    else if (event.data instanceof ArrayBuffer) screen.write(new Uint8Array(event.data));
  };
  socket.onclose = () => {
    open = false;
    if (closed) return;
    // Dimmed, in brackets, on a line of its own.
    screen.write(`\r\n\x1b[2m[${options.endedText}]\x1b[0m\r\n`);
  };
  const typing = screen.onData((data) => {
    if (open && socket.readyState === WebSocket.OPEN) socket.send(encoder.encode(data));
  });

  return {
    refit,
    close: () => {
      closed = true;
      typing.dispose();
      socket.close();
    },
  };
}
