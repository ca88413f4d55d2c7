import { useEffect, useMemo, useState } from "react";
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
 * The live picture of the person's agents, from the shell's socket: it subscribes each
 * time the socket is connected (a new socket knows nothing of the last one's
 * subscription), and the snapshot that answers replaces the whole model. `working` is
 * looked at again every 15 s.
 */
export function useActivityModel(realtime: RealtimeConnection): { model: ActivityModel; working: ReadonlySet<string> } {
  const [model, setModel] = useState<ActivityModel>(EMPTY_MODEL);
  const { on, off, sendMessage, connected } = realtime;

  useEffect(() => {
    const handlers = BRIDGE_TYPES.map((type) => {
      const handler = (message: { payload: Record<string, unknown> }) => setModel((current) => applyBridgeMessage(current, type, message.payload));
      on(type, handler);
      return [type, handler] as const;
    });
    return () => {
      for (const [type, handler] of handlers) off(type, handler);
    };
  }, [on, off]);

  // "connected" turns true with each "connection_ack", also after a reconnection.
  useEffect(() => {
    if (!connected) return;
    try {
      sendMessage("bridge_subscribe", {});
    } catch {
      // A send that fails is dropped: the next acknowledgement subscribes again.
    }
  }, [connected, sendMessage]);

  const now = useClock(RECHECK_MS);
  const working = useMemo(() => workingAgents(model, now), [model, now]);
  return { model, working };
}
