import { useCallback, useEffect, useRef, useState } from "react";
import { isPlainObject } from "../kit/isPlainObject";
import { useService } from "../services/useServices";

export interface PromptLogging {
  available: boolean;
  enabled: boolean;
  count: number;
  captured: ReadonlySet<number>;
  setEnabled: (enabled: boolean) => void;
  clear: () => void;
}

interface LoggingState {
  enabled: boolean;
  count: number;
  captured: ReadonlySet<number>;
}

const NONE: LoggingState = { enabled: false, count: 0, captured: new Set() };

function readState(reply: unknown): LoggingState {
  if (!isPlainObject(reply)) return NONE;
  const ids = Array.isArray(reply.message_ids) ? reply.message_ids.filter((id): id is number => typeof id === "number") : [];
  const count = typeof reply.count === "number" ? reply.count : ids.length;
  return { enabled: reply.enabled === true, count, captured: new Set(ids) };
}

/** The conversation's prompt logging, asked again whenever the number of rows changes; the newest answer wins. */
export function usePromptLogging(sessionId: string, rowCount: number): PromptLogging {
  const prompts = useService("prompts");
  const [state, setState] = useState<LoggingState>(NONE);
  const asked = useRef(0);
  const refresh = useCallback(() => {
    if (!prompts || !sessionId) return;
    const token = ++asked.current;
    prompts.getPromptLogging(sessionId).then(
      (reply: unknown) => token === asked.current && setState(readState(reply)),
      () => {
        // A failed read leaves what is known; the next change of rows asks again.
      },
    );
  }, [prompts, sessionId]);
  useEffect(() => {
    setState(NONE);
  }, [sessionId]);
  useEffect(refresh, [refresh, rowCount]);
  const setEnabled = useCallback(
    (enabled: boolean) => {
      if (!prompts) return;
      prompts.setPromptLogging(sessionId, enabled).then(refresh, refresh);
    },
    [prompts, sessionId, refresh],
  );
  const clear = useCallback(() => {
    if (!prompts) return;
    prompts.clearPrompts(sessionId).then(refresh, refresh);
  }, [prompts, sessionId, refresh]);
  return { available: prompts !== undefined, ...state, setEnabled, clear };
}
