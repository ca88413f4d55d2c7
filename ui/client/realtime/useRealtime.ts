import { useCallback, useEffect, useRef, useState } from "react";
import { RealtimeSocket, type MessageHandler } from "./RealtimeSocket";

export interface RealtimeConnection {
  connected: boolean;
  refused: boolean;
  setupFailed: boolean;
  error: string | null;
  retryNow: () => void;
  sendMessage: (type: string, payload?: Record<string, unknown>) => string;
  on: (type: string, handler: MessageHandler) => void;
  off: (type: string, handler: MessageHandler) => void;
  subscribeToSession: (sessionId: string) => Promise<void>;
  clearMessageCache: () => void;
}

interface SocketState {
  connected: boolean;
  refused: boolean;
  setupFailed: boolean;
  error: string | null;
}

const INITIAL: SocketState = { connected: false, refused: false, setupFailed: false, error: null };

const SETUP_FAILED_CODE = 4503;

export interface RealtimeOptions {
  /**
   * The server refused the socket for good (close code 4403, 4503 or 1008):
   * the signed-in user the shell holds may be gone, so the shell drops it.
   */
  onRefused?: (code: number, reason: string) => void;
  /**
   * The page is signed in by its cookie session: the socket opens without a key, as the
   * conversations' sockets do, so that its state tells the truth about the connection.
   */
  cookieSession?: boolean;
}

/**
 * The shell's one realtime socket, opened without a conversation while a
 * credential is present; a new credential replaces the socket.
 */
export function useRealtime(credential: string, options: RealtimeOptions = {}): RealtimeConnection {
  const [state, setState] = useState<SocketState>(INITIAL);
  const cookieSession = options.cookieSession === true;
  // The newest callback, without rebuilding the socket when the shell passes another one.
  const onRefusedRef = useRef(options.onRefused);
  onRefusedRef.current = options.onRefused;
  const socketRef = useRef<RealtimeSocket | null>(null);
  // Handlers live here as well as on the socket: children register in their
  // effects, which run before this hook's effect has made the socket, and they
  // must survive a new credential's new socket.
  const handlersRef = useRef(new Map<string, Set<MessageHandler>>());

  useEffect(() => {
    setState(INITIAL);
    if (!credential && !cookieSession) return;
    const socket = new RealtimeSocket(credential);
    socketRef.current = socket;
    let active = true;
    let droppedSinceAck = false;
    const update = (change: Partial<SocketState>) => {
      if (active) setState((previous) => ({ ...previous, ...change }));
    };

    socket.on("connection_ack", () => {
      update({ connected: true });
      if (droppedSinceAck) {
        droppedSinceAck = false;
        // This socket is back, so the server is: the page's other sockets
        // need not sit out their back-off.
        RealtimeSocket.retryAll();
      }
    });
    socket.on("error", (message) => {
      const text = message.payload.message;
      update({ error: typeof text === "string" && text ? text : "WebSocket error" });
    });
    socket.onDrop(() => {
      droppedSinceAck = true;
      update({ connected: false });
    });
    socket.onRefused((code, reason) => {
      update({ connected: false, refused: true, setupFailed: code === SETUP_FAILED_CODE });
      if (active) onRefusedRef.current?.(code, reason);
    });
    for (const [type, handlers] of handlersRef.current) {
      for (const handler of handlers) socket.on(type, handler);
    }

    socket.connect().catch((error: unknown) => {
      update({ error: error instanceof Error ? error.message : String(error) });
    });

    return () => {
      active = false;
      socketRef.current = null;
      socket.disconnect();
    };
  }, [credential, cookieSession]);

  const retryNow = useCallback(() => socketRef.current?.retryNow(), []);

  const sendMessage = useCallback((type: string, payload: Record<string, unknown> = {}) => {
    const socket = socketRef.current;
    if (!socket || !socket.isConnected()) throw new Error("WebSocket not connected");
    return socket.send(type, payload);
  }, []);

  const on = useCallback((type: string, handler: MessageHandler) => {
    let handlers = handlersRef.current.get(type);
    if (!handlers) {
      handlers = new Set();
      handlersRef.current.set(type, handlers);
    }
    handlers.add(handler);
    socketRef.current?.on(type, handler);
  }, []);

  const off = useCallback((type: string, handler: MessageHandler) => {
    handlersRef.current.get(type)?.delete(handler);
    socketRef.current?.off(type, handler);
  }, []);

  const subscribeToSession = useCallback((sessionId: string) => {
    const socket = socketRef.current;
    if (!socket) return Promise.reject(new Error("WebSocket not connected"));
    return socket.subscribeToSession(sessionId);
  }, []);

  const clearMessageCache = useCallback(() => socketRef.current?.clearReceivedMessages(), []);

  return { ...state, retryNow, sendMessage, on, off, subscribeToSession, clearMessageCache };
}
