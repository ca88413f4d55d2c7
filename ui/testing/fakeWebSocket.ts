import { cleanup } from "@testing-library/react";
import { afterEach, beforeEach, vi } from "vitest";
import { setTransport, type Transport } from "../client/api/transport";
import type { EachTestOptions } from "./freshEachTest";

// A stand-in for the server's socket behind the transport seam, for tests.
// Every socket the code under test opens is kept in `sockets`, newest last.

export class FakeWebSocket {
  static sockets: FakeWebSocket[] = [];

  static latest(): FakeWebSocket {
    const socket = FakeWebSocket.sockets.at(-1);
    if (!socket) throw new Error("no socket was opened");
    return socket;
  }

  readonly path: string;
  readyState = 0;
  sent: { type: string; payload: Record<string, unknown> }[] = [];
  closedByClient = false;

  onopen: ((event: Event) => void) | null = null;
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  onclose: ((event: CloseEvent) => void) | null = null;

  constructor(path: string) {
    this.path = path;
    FakeWebSocket.sockets.push(this);
  }

  get query(): URLSearchParams {
    return new URLSearchParams(this.path.split("?")[1] ?? "");
  }

  send(text: string): void {
    if (this.readyState !== 1) throw new Error("send on a socket that is not open");
    this.sent.push(JSON.parse(text));
  }

  /** Like a browser: the close event follows a moment later. */
  close(): void {
    this.closedByClient = true;
    if (this.readyState >= 2) return;
    this.readyState = 2;
    setTimeout(() => this.finish(1005, ""), 0);
  }

  open(): void {
    this.readyState = 1;
    this.onopen?.(new Event("open"));
  }

  receive(message: unknown): void {
    const data = typeof message === "string" ? message : JSON.stringify(message);
    this.onmessage?.(new MessageEvent("message", { data }));
  }

  /** The server ends the connection with a close code. */
  serverClose(code: number, reason = ""): void {
    this.finish(code, reason);
  }

  /** The connection fails: an error, then an abnormal close. */
  fail(): void {
    this.onerror?.(new Event("error"));
    this.finish(1006, "");
  }

  private finish(code: number, reason: string): void {
    if (this.readyState === 3) return;
    this.readyState = 3;
    this.onclose?.(new CloseEvent("close", { code, reason }));
  }
}

export function fakeSocketTransport(): Transport {
  return {
    fetch: () => Promise.reject(new Error("no requests in this test")),
    WebSocket: FakeWebSocket as unknown as Transport["WebSocket"],
  };
}

/**
 * For a file of tests that talk over the socket: before every test, a signed-in page whose
 * sockets are FakeWebSockets (none opened yet); after it, the rendered tree unmounted and
 * storage cleared.
 */
export function fakeSocketsEachTest({ fakeTimers = false }: EachTestOptions = {}): void {
  beforeEach(() => {
    if (fakeTimers) vi.useFakeTimers();
    FakeWebSocket.sockets = [];
    setTransport(fakeSocketTransport());
    localStorage.setItem("ovra_api_key", "key");
  });
  afterEach(() => {
    cleanup();
    if (fakeTimers) vi.useRealTimers();
    localStorage.clear();
  });
}
