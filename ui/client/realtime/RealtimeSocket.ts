import { getTransport } from "../api/transport";
import { isPlainObject } from "../kit/isPlainObject";

/** One frame of the realtime protocol. */
export interface RealtimeMessage {
  type: string;
  payload: Record<string, unknown>;
}

export type MessageHandler = (message: RealtimeMessage) => void;
export type DropHandler = () => void;
export type RefusedHandler = (code: number, reason: string) => void;

// Ready states; the bridged socket of the desktop need not carry the constants.
const CONNECTING = 0;
const OPEN = 1;

// A long session receives thousands of replies; only recent duplicates matter,
// and an early message nobody ever asks for must not pile up.
const DELIVERED_ID_LIMIT = 2000;
const EARLY_BUFFER_LIMIT = 200;

// A conversation switch waits for the reopened socket at most this long:
// the longest back-off plus one connect attempt, and a little slack.
const SWITCH_WAIT_MS = 45000;
const SWITCH_FIRST_CHECK_MS = 200;
const SWITCH_CHECK_EVERY_MS = 100;

type Timer = ReturnType<typeof setTimeout>;

function makeRequestId(): string {
  return `req-${Date.now()}-${Math.random().toString(36).substring(2, 11)}`;
}

function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * A reconnecting JSON WebSocket at "/api/ws" that follows one conversation at a
 * time. Every socket is opened through the transport seam, so inside the desktop
 * program it travels over the agent link instead of the network.
 */
export class RealtimeSocket {
  static readonly RECONNECT_CAP_MS = 30000;
  static readonly PING_EVERY_MS = 15000;
  static readonly PONG_DEADLINE_MS = 10000;
  static readonly CONNECT_TIMEOUT_MS = 10000;
  static readonly BUFFERED_TYPES: ReadonlySet<string> = new Set(["streaming_snapshot"]);
  static readonly TERMINAL_CLOSE_CODES: ReadonlySet<number> = new Set([4403, 4503, 1008]);

  // Every socket from its first connect until its own disconnect.
  private static readonly live = new Set<RealtimeSocket>();

  /** Asks every live socket of the page to try again now. */
  static retryAll(): void {
    for (const socket of [...RealtimeSocket.live]) socket.retryNow();
  }

  private readonly credential: string;
  private ws: WebSocket | null = null;

  private readonly handlers = new Map<string, Set<MessageHandler>>();
  private readonly dropHandlers = new Set<DropHandler>();
  private readonly refusedHandlers = new Set<RefusedHandler>();

  private reconnectAttempts = 0;
  private readonly baseDelayMs = 1000;
  private connectTimer: Timer | null = null;
  private reconnectTimer: Timer | null = null;
  private pingTimer: ReturnType<typeof setInterval> | null = null;
  private pongTimer: Timer | null = null;

  // Counts frames so a pong deadline can tell whether anything arrived since
  // its ping, even within the same millisecond (a clock time could not).
  private framesReceived = 0;

  private closing = false;
  private refused = false;
  private switching = false;
  private listening = false;

  private currentSessionId: string | null = null;
  private confirmedSessionId: string | null = null;
  private pendingMoves: string[] = [];
  private pendingSessionId: string | null = null;

  private readonly pendingRequests = new Map<string, Set<MessageHandler>>();
  private readonly deliveredIds = new Set<string>();
  private earlyBuffer: RealtimeMessage[] = [];

  // Settles the promise of the connect in progress; every path ends it.
  private settleConnect: { resolve: () => void; reject: (error: Error) => void } | null = null;

  private readonly onOnline = () => this.retryNow();
  private readonly onVisibility = () => {
    if (document.visibilityState === "visible") this.retryNow();
  };

  constructor(credential: string) {
    this.credential = credential;
  }

  /** Opens the socket, optionally following a conversation from the start. */
  connect(sessionId?: string): Promise<void> {
    this.closing = false;
    this.refused = false;
    // A switch ends with the connect that follows it, whichever path makes
    // that connect; a flag left over would take the next real drop for the
    // switch, and nobody would hear of it.
    this.switching = false;
    RealtimeSocket.live.add(this);
    this.listen();

    // A connect replaces whatever socket or retry was under way, so there is
    // never more than one socket and one set of timers.
    this.clearReconnectTimer();
    this.discardSocket(new Error("WebSocket connect superseded"));

    const query = new URLSearchParams();
    if (this.credential) query.set("api_key", this.credential);
    if (sessionId) query.set("session_id", sessionId);
    const search = query.toString();
    const path = search ? `/api/ws?${search}` : "/api/ws";
    this.earlyBuffer = [];
    this.currentSessionId = sessionId ?? null;
    this.confirmedSessionId = sessionId ?? null;
    this.pendingMoves = [];

    const promise = new Promise<void>((resolve, reject) => {
      this.settleConnect = { resolve, reject };
    });

    let ws: WebSocket;
    try {
      const Socket = getTransport().WebSocket;
      ws = new Socket(path);
    } catch (error) {
      this.failConnect(new Error(errorMessage(error)));
      this.scheduleReconnect();
      return promise;
    }
    this.ws = ws;

    this.connectTimer = setTimeout(() => {
      this.connectTimer = null;
      if (this.ws === ws && ws.readyState === CONNECTING) {
        this.declareDead(new Error("WebSocket connect timed out"));
      }
    }, RealtimeSocket.CONNECT_TIMEOUT_MS);

    ws.onopen = () => {
      this.clearConnectTimer();
      const current = this.currentSessionId;
      if (current !== null && current !== (sessionId ?? null)) {
        this.pendingMoves = [current];
        this.trySend("subscribe_session", { session_id: current });
      }
      this.startHeartbeat();
      const settle = this.settleConnect;
      this.settleConnect = null;
      settle?.resolve();
    };

    ws.onmessage = (event: MessageEvent) => {
      this.reconnectAttempts = 0;
      this.framesReceived += 1;
      let parsed: unknown;
      try {
        parsed = JSON.parse(String(event.data));
      } catch {
        console.warn("realtime: dropped a frame that is not JSON");
        return;
      }
      if (!isPlainObject(parsed) || typeof parsed.type !== "string") {
        console.warn("realtime: dropped a frame without a type");
        return;
      }
      const payload = isPlainObject(parsed.payload) ? parsed.payload : {};
      this.deliver({ type: parsed.type, payload });
    };

    ws.onerror = () => {
      this.failConnect(new Error("WebSocket error"));
    };

    ws.onclose = (event: CloseEvent) => {
      this.handleClose(ws, event.code, event.reason);
    };

    return promise;
  }

  /** Own, final close: nothing of this socket acts afterwards. */
  disconnect(): void {
    this.closing = true;
    RealtimeSocket.live.delete(this);
    this.unlisten();
    this.clearReconnectTimer();
    this.discardSocket(new Error("WebSocket disconnected"));
    this.handlers.clear();
    this.dropHandlers.clear();
    this.refusedHandlers.clear();
    this.pendingRequests.clear();
    this.deliveredIds.clear();
    this.earlyBuffer = [];
    this.currentSessionId = null;
    this.confirmedSessionId = null;
    this.pendingSessionId = null;
    this.pendingMoves = [];
    this.switching = false;
  }

  /**
   * Follows another conversation by reopening the socket with it in the
   * address. Settles once the socket is open on that conversation; rejects when
   * the socket is refused or disconnected for good meanwhile, or when the
   * reopened socket does not arrive in time (the switch still completes later).
   */
  subscribeToSession(sessionId: string): Promise<void> {
    this.pendingSessionId = sessionId;
    const clearPending = () => {
      if (this.pendingSessionId === sessionId) this.pendingSessionId = null;
    };

    if (!this.isConnected()) {
      return this.connect(sessionId).finally(clearPending);
    }
    if (this.currentSessionId === sessionId) {
      clearPending();
      return Promise.resolve();
    }

    this.switching = true;
    this.ws?.close();
    return new Promise<void>((resolve, reject) => {
      const startedAt = Date.now();
      const check = () => {
        if (this.closing) return reject(new Error("WebSocket disconnected"));
        if (this.refused) return reject(new Error("WebSocket refused"));
        if (this.isConnected() && this.currentSessionId === sessionId) {
          clearPending();
          return resolve();
        }
        if (Date.now() - startedAt >= SWITCH_WAIT_MS) {
          return reject(new Error(`Timed out switching to session ${sessionId}`));
        }
        setTimeout(check, SWITCH_CHECK_EVERY_MS);
      };
      setTimeout(check, SWITCH_FIRST_CHECK_MS);
    });
  }

  /** Follows another conversation on the open socket, without reopening it. */
  resubscribe(sessionId: string): void {
    this.currentSessionId = sessionId;
    this.pendingSessionId = null;
    if (!this.isConnected()) return;
    this.pendingMoves.push(sessionId);
    this.trySend("subscribe_session", { session_id: sessionId });
  }

  on(type: string, handler: MessageHandler): void {
    let set = this.handlers.get(type);
    if (!set) {
      set = new Set();
      this.handlers.set(type, set);
    }
    set.add(handler);
    if (!RealtimeSocket.BUFFERED_TYPES.has(type)) return;
    const replay = this.earlyBuffer.filter((message) => message.type === type);
    if (replay.length === 0) return;
    this.earlyBuffer = this.earlyBuffer.filter((message) => message.type !== type);
    for (const message of replay) this.call(handler, message);
  }

  off(type: string, handler: MessageHandler): void {
    const set = this.handlers.get(type);
    if (!set) return;
    set.delete(handler);
    if (set.size === 0) this.handlers.delete(type);
  }

  onDrop(handler: DropHandler): () => void {
    this.dropHandlers.add(handler);
    return () => this.dropHandlers.delete(handler);
  }

  onRefused(handler: RefusedHandler): () => void {
    this.refusedHandlers.add(handler);
    return () => this.refusedHandlers.delete(handler);
  }

  /** Sends one message and returns its request id; throws unless the socket is open. */
  send(type: string, payload: Record<string, unknown> = {}): string {
    const ws = this.ws;
    if (!ws || ws.readyState !== OPEN) throw new Error("WebSocket is not connected");
    const body = { ...payload };
    if (typeof body.request_id !== "string" || body.request_id === "") {
      body.request_id = makeRequestId();
    }
    ws.send(JSON.stringify({ type, payload: body }));
    return body.request_id as string;
  }

  /** Sends one message and waits for the first message that carries its request id. */
  sendWithResponse(
    type: string,
    payload: Record<string, unknown> = {},
    timeoutMs = 30000,
  ): Promise<RealtimeMessage> {
    const requestId =
      typeof payload.request_id === "string" && payload.request_id !== ""
        ? payload.request_id
        : makeRequestId();
    return new Promise<RealtimeMessage>((resolve, reject) => {
      const forget = () => {
        const set = this.pendingRequests.get(requestId);
        set?.delete(handler);
        if (set?.size === 0) this.pendingRequests.delete(requestId);
      };
      // Removed on time-out as well, so a late reply reaches the type handlers
      // instead of vanishing into a handler nobody waits on.
      const timer = setTimeout(() => {
        forget();
        reject(new Error(`Request ${requestId} timed out`));
      }, timeoutMs);
      const handler: MessageHandler = (message) => {
        clearTimeout(timer);
        resolve(message);
      };
      let set = this.pendingRequests.get(requestId);
      if (!set) {
        set = new Set();
        this.pendingRequests.set(requestId, set);
      }
      set.add(handler);
      try {
        this.send(type, { ...payload, request_id: requestId });
      } catch (error) {
        clearTimeout(timer);
        forget();
        reject(error instanceof Error ? error : new Error(String(error)));
      }
    });
  }

  /** Shortens the wait: reconnects at once, or checks an open socket with a ping. */
  retryNow(): void {
    if (this.closing || this.refused) return;
    if (this.isConnected()) {
      this.sendPing();
      return;
    }
    this.clearReconnectTimer();
    this.connect(this.pendingSessionId ?? this.currentSessionId ?? undefined).catch((error) => {
      console.warn("realtime: retry failed:", errorMessage(error));
    });
  }

  isConnected(): boolean {
    return this.ws !== null && this.ws.readyState === OPEN;
  }

  getCurrentSessionId(): string | null {
    return this.currentSessionId;
  }

  /** Forgets which replies were delivered, so a repeated reply is delivered again. */
  clearReceivedMessages(): void {
    this.deliveredIds.clear();
  }

  private deliver(message: RealtimeMessage): void {
    const { type, payload } = message;

    if (type === "session_subscribed") {
      const index = this.pendingMoves.indexOf(String(payload.session_id));
      if (index >= 0) {
        this.confirmedSessionId = this.pendingMoves[index]!;
        this.pendingMoves.splice(0, index + 1);
      }
    } else if (type === "error" && payload.code === "SESSION_NOT_FOUND") {
      const details = isPlainObject(payload.details) ? payload.details : {};
      const index = this.pendingMoves.indexOf(String(details.session_id));
      if (index >= 0) {
        this.pendingMoves.splice(index, 1);
        this.currentSessionId = this.pendingMoves.at(-1) ?? this.confirmedSessionId;
      }
    }

    const requestId = payload.request_id;
    if (typeof requestId === "string") {
      const waiting = this.pendingRequests.get(requestId);
      if (waiting) {
        this.pendingRequests.delete(requestId);
        for (const handler of waiting) this.call(handler, message);
        return;
      }
    }

    if (type === "agent_response" && payload.id !== undefined && payload.id !== null) {
      const id = String(payload.id);
      if (this.deliveredIds.has(id)) return;
      this.deliveredIds.add(id);
      if (this.deliveredIds.size > DELIVERED_ID_LIMIT) {
        // Sets iterate in insertion order: the first is the oldest.
        this.deliveredIds.delete(this.deliveredIds.values().next().value!);
      }
    }

    const typed = this.handlers.get(type);
    if (typed && typed.size > 0) {
      for (const handler of [...typed]) this.call(handler, message);
    } else if (RealtimeSocket.BUFFERED_TYPES.has(type)) {
      this.earlyBuffer.push(message);
      if (this.earlyBuffer.length > EARLY_BUFFER_LIMIT) this.earlyBuffer.shift();
    }

    const everything = this.handlers.get("*");
    if (everything) for (const handler of [...everything]) this.call(handler, message);
  }

  // One faulty handler must not keep the others from their messages.
  private call(handler: MessageHandler, message: RealtimeMessage): void {
    try {
      handler(message);
    } catch (error) {
      console.error("realtime: a message handler failed:", error);
    }
  }

  private handleClose(ws: WebSocket, code: number, reason: string): void {
    if (this.ws !== ws) return;
    this.ws = null;
    this.stopTimers();
    this.failConnect(new Error(`WebSocket closed (${code})`));

    if (RealtimeSocket.TERMINAL_CLOSE_CODES.has(code)) {
      this.refused = true;
      this.switching = false;
      for (const handler of [...this.refusedHandlers]) {
        try {
          handler(code, reason);
        } catch (error) {
          console.error("realtime: a refused handler failed:", error);
        }
      }
      this.deliver({
        type: "error",
        payload: {
          code: "refused",
          message: reason || "Connection refused",
          details: { close_code: code },
        },
      });
      return;
    }

    if (this.closing) return;
    if (this.switching) {
      this.switching = false;
    } else {
      this.callDropHandlers();
    }
    this.scheduleReconnect();
  }

  private declareDead(error: Error): void {
    this.clearConnectTimer();
    this.switching = false;
    this.discardSocket(error);
    this.stopHeartbeat();
    this.callDropHandlers();
    this.scheduleReconnect();
  }

  // Detaches the socket's callbacks before closing it, so none of its late
  // events reaches this object, and ends the connect still waiting on it.
  private discardSocket(error: Error): void {
    this.stopTimers();
    const ws = this.ws;
    this.ws = null;
    if (ws) {
      ws.onopen = null;
      ws.onmessage = null;
      ws.onerror = null;
      ws.onclose = null;
      try {
        ws.close();
      } catch {
        // Already closed or never opened: nothing left to release.
      }
    }
    this.failConnect(error);
  }

  private failConnect(error: Error): void {
    const settle = this.settleConnect;
    this.settleConnect = null;
    settle?.reject(error);
  }

  private callDropHandlers(): void {
    for (const handler of [...this.dropHandlers]) {
      try {
        handler();
      } catch (error) {
        console.error("realtime: a drop handler failed:", error);
      }
    }
  }

  private scheduleReconnect(): void {
    if (this.closing || this.refused) return;
    this.reconnectAttempts += 1;
    const delay = Math.min(
      this.baseDelayMs * 2 ** (this.reconnectAttempts - 1),
      RealtimeSocket.RECONNECT_CAP_MS,
    );
    this.clearReconnectTimer();
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      this.connect(this.pendingSessionId ?? this.currentSessionId ?? undefined).catch((error) => {
        // The close that follows a failed attempt schedules the next one.
        console.warn("realtime: reconnect failed:", errorMessage(error));
      });
    }, delay);
  }

  private startHeartbeat(): void {
    this.stopHeartbeat();
    this.pingTimer = setInterval(() => {
      if (this.isConnected()) this.sendPing();
    }, RealtimeSocket.PING_EVERY_MS);
  }

  private sendPing(): void {
    const ws = this.ws;
    if (!ws || ws.readyState !== OPEN) return;
    try {
      ws.send(JSON.stringify({ type: "ping", payload: {} }));
    } catch {
      return;
    }
    if (this.pongTimer !== null) return;
    const framesAtPing = this.framesReceived;
    this.pongTimer = setTimeout(() => {
      this.pongTimer = null;
      if (this.ws === ws && this.framesReceived === framesAtPing) {
        this.declareDead(new Error("WebSocket went silent"));
      }
    }, RealtimeSocket.PONG_DEADLINE_MS);
  }

  private trySend(type: string, payload: Record<string, unknown>): void {
    try {
      this.send(type, payload);
    } catch {
      // The next open subscribes again, so a lost move is not lost for good.
    }
  }

  private stopHeartbeat(): void {
    if (this.pingTimer !== null) clearInterval(this.pingTimer);
    this.pingTimer = null;
    if (this.pongTimer !== null) clearTimeout(this.pongTimer);
    this.pongTimer = null;
  }

  private stopTimers(): void {
    this.clearConnectTimer();
    this.stopHeartbeat();
  }

  private clearConnectTimer(): void {
    if (this.connectTimer !== null) clearTimeout(this.connectTimer);
    this.connectTimer = null;
  }

  private clearReconnectTimer(): void {
    if (this.reconnectTimer !== null) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
  }

  private listen(): void {
    if (this.listening || typeof window === "undefined") return;
    this.listening = true;
    window.addEventListener("online", this.onOnline);
    document.addEventListener("visibilitychange", this.onVisibility);
  }

  private unlisten(): void {
    if (!this.listening) return;
    this.listening = false;
    window.removeEventListener("online", this.onOnline);
    document.removeEventListener("visibilitychange", this.onVisibility);
  }
}
