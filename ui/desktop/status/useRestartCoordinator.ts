import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { agentService, edgeCall } from "../desktopCommands";
import { translateDesktop } from "../i18n/translateDesktop";
import type { DesktopStatus } from "./desktopStatusContext";
import type { RestartCoordinator } from "./restartCoordinatorContext";
import {
  APPLYING_LIMIT_MS,
  RECENT_KEYS_MS,
  RESTART_IDLE,
  WAITING_POLL_MS,
  restartStep,
  type RestartEffect,
  type RestartInput,
  type RestartModel,
} from "./restartTable";

/**
 * Applies configuration changes that need an agent restart once the agent is idle. The
 * decisions are the pure table in restartTable.ts; this hook owns its timers and the
 * restart command, and drops every answer that arrives after it is gone.
 */
export function useRestartCoordinator({ connected, status }: DesktopStatus): RestartCoordinator {
  const model = useRef<RestartModel>(RESTART_IDLE);
  const mounted = useRef(true);
  const [state, setState] = useState(RESTART_IDLE.state);

  const dispatch = useCallback((input: RestartInput) => {
    if (!mounted.current) return;
    const [next, effects] = restartStep(model.current, input, Date.now());
    model.current = next;
    setState(next.state);
    for (const effect of effects) run(effect);
  }, []);

  const run = useCallback(
    (effect: RestartEffect) => {
      void agentService("restart", effect.interrupt)
        .catch(() => ({ ok: false }))
        .then((reply) => dispatch({ type: "restarted", reply, fallback: translateDesktop("desktop.settings.restartFailed") }));
    },
    [dispatch],
  );

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => dispatch({ type: "view", connected, status }), [dispatch, connected, status]);

  // The window in which a request's own keys count as pending closes on its own timer.
  const [recentAt, setRecentAt] = useState<number | null>(null);
  useEffect(() => {
    if (recentAt === null) return;
    const timer = setTimeout(() => dispatch({ type: "tick" }), RECENT_KEYS_MS);
    return () => clearTimeout(timer);
  }, [dispatch, recentAt]);

  useEffect(() => {
    if (state.kind !== "waiting") return;
    const timer = setInterval(() => {
      void edgeCall("status").then(
        (reply) => dispatch({ type: "polled", reply }),
        () => undefined,
      );
    }, WAITING_POLL_MS);
    return () => clearInterval(timer);
  }, [dispatch, state.kind]);

  useEffect(() => {
    if (state.kind !== "applying") return;
    const timer = setTimeout(
      () => dispatch({ type: "applyingExpired", message: translateDesktop("desktop.settings.notBack") }),
      APPLYING_LIMIT_MS,
    );
    return () => clearTimeout(timer);
  }, [dispatch, state.kind]);

  const request = useCallback(
    (keys: string[] = []) => {
      dispatch({ type: "request", keys });
      setRecentAt(Date.now());
    },
    [dispatch],
  );
  const applyNow = useCallback(() => dispatch({ type: "applyNow" }), [dispatch]);

  return useMemo(() => ({ state, request, applyNow }), [state, request, applyNow]);
}
