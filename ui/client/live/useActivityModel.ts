import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import type { RealtimeConnection } from "../realtime/useRealtime";
import { applyBridgeMessage, EMPTY_MODEL, workingAgents, type ActivityModel } from "./activityModel";

const BRIDGE_TYPES = ["bridge_snapshot", "bridge_event", "bridge_queue"] as const;
export const RECHECK_MS = 15_000;

export const nowSeconds = () => Date.now() / 1000;

/** A clock in seconds that moves every `everyMs`. */
export function useClock(everyMs: number): number {
  const [now, setNow] = useState(nowSeconds);
  useEffect(() => {
    const timer = setInterval(() => setNow(nowSeconds()), everyMs);
    return () => clearInterval(timer);
  }, [everyMs]);
  return now;
}

/**
 * The live picture as an external store: bridge messages can come many times a second,
 * and only the views that draw the picture should render for each of them, not the
 * whole shell that holds the socket.
 */
export class ActivityStore {
  private model: ActivityModel = EMPTY_MODEL;
  private readonly listeners = new Set<() => void>();

  readonly get = (): ActivityModel => this.model;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  apply(type: string, payload: unknown): void {
    const next = applyBridgeMessage(this.model, type, payload);
    if (next === this.model) return;
    this.model = next;
    for (const listener of [...this.listeners]) listener();
  }
}

/** The model a view draws, rendering again whenever it changes. */
export function useActivityStore(store: ActivityStore): ActivityModel {
  return useSyncExternalStore(store.subscribe, store.get);
}

const sameSet = (a: ReadonlySet<string>, b: ReadonlySet<string>) => a.size === b.size && [...a].every((id) => b.has(id));

/**
 * The live picture of the person's agents, from the shell's socket: it subscribes each
 * time the socket is connected (a new socket knows nothing of the last one's
 * subscription), and the snapshot that answers replaces the whole model. `working` (the
 * rail's rings) is looked at again every 15 s and changes only when its agents do.
 */
export function useActivityModel(realtime: RealtimeConnection): { store: ActivityStore; working: ReadonlySet<string> } {
  const [store] = useState(() => new ActivityStore());
  const { on, off, sendMessage, connected } = realtime;

  useEffect(() => {
    const handlers = BRIDGE_TYPES.map((type) => {
      const handler = (message: { payload: Record<string, unknown> }) => store.apply(type, message.payload);
      on(type, handler);
      return [type, handler] as const;
    });
    return () => {
      for (const [type, handler] of handlers) off(type, handler);
    };
  }, [on, off, store]);

  // "connected" turns true with each "connection_ack", also after a reconnection.
  useEffect(() => {
    if (!connected) return;
    try {
      sendMessage("bridge_subscribe", {});
    } catch {
      // A send that fails is dropped: the next acknowledgement subscribes again.
    }
  }, [connected, sendMessage]);

  const [working, setWorking] = useState<ReadonlySet<string>>(() => new Set());
  // Compared here rather than in the updater: React may render once more even for an
  // update that turns out to keep the same value.
  const shown = useRef(working);
  useEffect(() => {
    const recheck = () => {
      const next = workingAgents(store.get(), nowSeconds());
      if (sameSet(shown.current, next)) return;
      shown.current = next;
      setWorking(next);
    };
    recheck();
    const unsubscribe = store.subscribe(recheck);
    const timer = setInterval(recheck, RECHECK_MS);
    return () => {
      unsubscribe();
      clearInterval(timer);
    };
  }, [store]);

  return { store, working };
}
