import { base64ToBytes, bytesToBase64 } from "./base64";
import { callAgent, errorText, type BridgeCommands, type ReplyObject } from "./bridgeCommands";
import type { AgentEvent, EdgeEventHub } from "./edgeEventHub";
import { nextId, splitAddress } from "./requestIds";

type Handler = ((this: WebSocket, event: Event) => unknown) | null;

function messageEvent(data: unknown): Event {
  if (typeof MessageEvent === "function") return new MessageEvent("message", { data });
  return Object.assign(new Event("message"), { data });
}

function closeEvent(code: number, reason: string): Event {
  const wasClean = code === 1000;
  if (typeof CloseEvent === "function") return new CloseEvent("close", { code, reason, wasClean });
  return Object.assign(new Event("close"), { code, reason, wasClean });
}

function closeCode(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value !== 0 ? value : 1006;
}

interface Outgoing {
  /** What the message costs while it waits: its bytes as they travel (text as UTF-8). */
  size: number;
  params: () => Promise<ReplyObject>;
}

// What goes to the agent for one message. Array data is copied now, at send time, so a
// caller reusing its buffer cannot change a message still waiting in the chain.
function outgoing(data: unknown): Outgoing {
  if (typeof data === "string") return textMessage(data);
  if (typeof Blob !== "undefined" && data instanceof Blob) {
    return {
      size: data.size,
      params: async () => ({ data_base64: bytesToBase64(new Uint8Array(await data.arrayBuffer())) }),
    };
  }
  if (Object.prototype.toString.call(data) === "[object ArrayBuffer]") {
    const encoded = bytesToBase64(new Uint8Array(data as ArrayBuffer));
    return { size: (data as ArrayBuffer).byteLength, params: async () => ({ data_base64: encoded }) };
  }
  if (ArrayBuffer.isView(data)) {
    const encoded = bytesToBase64(new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
    return { size: data.byteLength, params: async () => ({ data_base64: encoded }) };
  }
  return textMessage(String(data));
}

const encoder = new TextEncoder();

function textMessage(text: string): Outgoing {
  return { size: encoder.encode(text).byteLength, params: async () => ({ text }) };
}

/** The page's WebSocket, carried by the agent: "ovra.ws.*" out, message and closed events back. */
export function createBridgedWebSocket(commands: BridgeCommands, hub: EdgeEventHub) {
  class BridgedWebSocket extends EventTarget {
    static readonly CONNECTING = 0;
    static readonly OPEN = 1;
    static readonly CLOSING = 2;
    static readonly CLOSED = 3;
    readonly CONNECTING = 0;
    readonly OPEN = 1;
    readonly CLOSING = 2;
    readonly CLOSED = 3;

    readyState = 0;
    binaryType: BinaryType = "blob";
    readonly url: string;
    readonly protocol = "";
    readonly extensions = "";
    onopen: Handler = null;
    onmessage: Handler = null;
    onclose: Handler = null;
    onerror: Handler = null;

    readonly socketId = nextId("w");
    private sendChain: Promise<void> = Promise.resolve();
    private early: AgentEvent[] = [];
    private closedLocally = false;
    private queuedBytes = 0;

    constructor(path: string) {
      super();
      this.url = path;
      void this.open(path);
    }

    /** Bytes sent by the page that the agent has not taken yet, so a sender can see back-pressure. */
    get bufferedAmount(): number {
      return this.queuedBytes;
    }

    send(data: unknown): void {
      if (this.readyState !== 1) throw new DOMException("The socket is not open.", "InvalidStateError");
      const message = outgoing(data);
      this.queuedBytes += message.size;
      this.chain(async () => {
        try {
          const params = { socket: this.socketId, ...(await message.params()) };
          if (this.readyState === 3) return;
          const reply = await callAgent(commands, "ovra.ws.send", params);
          if (reply.ok === false && this.readyState !== 3) this.fire(new Event("error"));
        } finally {
          this.queuedBytes -= message.size;
        }
      });
    }

    close(): void {
      if (this.readyState >= 2) return;
      if (this.readyState === 0) {
        this.readyState = 2;
        this.closeLocally(1000, "");
        return;
      }
      this.readyState = 2;
      // After every message already sent, so the agent never sees them in the other order.
      this.chain(async () => {
        const reply = await callAgent(commands, "ovra.ws.close", { socket: this.socketId });
        // An agent that refuses the close will never report it closed: close here.
        if (reply.ok === false) this.closeLocally(1006, errorText(reply, ""));
      });
    }

    private chain(step: () => Promise<void>): void {
      this.sendChain = this.sendChain.then(step).catch(() => {
        if (this.readyState !== 3) this.fire(new Event("error"));
      });
    }

    private async open(address: string): Promise<void> {
      try {
        await hub.start();
      } catch (error) {
        if (this.readyState !== 0) return;
        this.fire(new Event("error"));
        this.closeLocally(1006, error instanceof Error ? error.message : "");
        return;
      }
      if (this.readyState !== 0) return;
      hub.addSocket(this.socketId, (event) => this.receive(event));
      const [path, query] = splitAddress(address);
      const reply = await callAgent(commands, "ovra.ws.open", { socket: this.socketId, path, query });
      if (this.readyState !== 0) {
        // Closed by the page while opening; the agent hears of it now that it has a socket.
        if (reply.ok !== false) void callAgent(commands, "ovra.ws.close", { socket: this.socketId });
        return;
      }
      if (reply.ok === false) {
        this.fire(new Event("error"));
        this.closeLocally(1006, errorText(reply, ""));
        return;
      }
      this.becomeOpen();
    }

    // Open, then what arrived while opening, in order.
    private becomeOpen(): void {
      this.readyState = 1;
      this.fire(new Event("open"));
      const queued = this.early;
      this.early = [];
      for (const event of queued) this.deliver(event);
    }

    private receive(event: AgentEvent): void {
      if (this.readyState !== 0) {
        this.deliver(event);
      } else if (event.event !== "ovra.ws.closed") {
        this.early.push(event);
      } else if (this.early.length > 0) {
        // The agent's socket was open, as its messages show, and closed before its
        // open reply came: the page gets those messages, then the close.
        this.becomeOpen();
        this.deliver(event);
      } else {
        // Closed before it ever opened (the link dropped): it failed to connect.
        this.fire(new Event("error"));
        this.closeLocally(closeCode(event.code), typeof event.reason === "string" ? event.reason : "");
      }
    }

    private deliver(event: AgentEvent): void {
      if (this.readyState === 3) return;
      if (event.event === "ovra.ws.message") {
        let data: unknown = event.text;
        if (typeof event.data_base64 === "string") {
          let bytes: Uint8Array;
          try {
            bytes = base64ToBytes(event.data_base64);
          } catch {
            // A message that does not decode is lost: the stream is no longer whole.
            void callAgent(commands, "ovra.ws.close", { socket: this.socketId });
            this.fire(new Event("error"));
            this.closeLocally(1006, "");
            return;
          }
          data = this.binaryType === "arraybuffer" ? bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) : new Blob([bytes as BlobPart]);
        } else if (typeof data !== "string") {
          data = "";
        }
        this.fire(messageEvent(data));
      } else if (event.event === "ovra.ws.closed") {
        this.closeLocally(closeCode(event.code), event.reason === undefined || event.reason === null ? "" : String(event.reason));
      }
    }

    private closeLocally(code: number, reason: string): void {
      if (this.closedLocally) return;
      this.closedLocally = true;
      this.readyState = 3;
      hub.removeSocket(this.socketId);
      this.fire(closeEvent(code, reason));
    }

    // The on… property first, then the listeners. A throwing handler is reported and
    // does not stop the socket's own bookkeeping.
    private fire(event: Event): void {
      const property = (this as unknown as Record<string, Handler>)["on" + event.type];
      if (typeof property === "function") {
        try {
          property.call(this as unknown as WebSocket, event);
        } catch (error) {
          setTimeout(() => {
            throw error;
          });
        }
      }
      this.dispatchEvent(event);
    }
  }
  return BridgedWebSocket;
}
