import { useCallback, useEffect, useRef, useState } from "react";
import { SessionChangedError } from "../api/errors";
import type { TranslateFunction } from "../i18n/types";
import { captureGeneration } from "../kit/generationGuard";
import type { ConversationApi } from "./conversationApi";
import type { StopMode } from "./types";
import { useConversation, type ConversationController } from "./useConversation";
import { planSteer, steerFailure, WORK_SESSION_REFRESH_MS, workSessionSubtitle } from "./workSession";

export interface WorkSessionApi extends ConversationApi {
  getSession(sessionId: string): Promise<unknown>;
  steerWorkSession(sessionId: string, text: string): Promise<unknown>;
  stopWorkSession(sessionId: string, mode?: string): Promise<unknown>;
}

export interface WorkSessionRecord {
  title?: string;
  agent_name?: string;
  metadata?: { delegated_by?: string; reported_error?: string; report_back_to?: string; report_back_title?: string };
  [field: string]: unknown;
}

export type SteerOutcome = { sent: true } | { sent: false; note: string; giveBack: boolean };

export interface WorkSession {
  engine: ConversationController;
  record: WorkSessionRecord | null;
  subtitle: string;
  /** Steers the work; the view empties its draft first and puts the text back when asked. */
  steer: (text: string) => Promise<SteerOutcome>;
  stop: (mode: StopMode) => void;
}

/**
 * The transcript of work an agent does on an assignment: the record and the
 * history are read again every 15 seconds, and writing steers the work.
 */
export function useWorkSession(sessionId: string, api: WorkSessionApi, t: TranslateFunction): WorkSession {
  const apiRef = useRef(api);
  apiRef.current = api;
  const [record, setRecord] = useState<WorkSessionRecord | null>(null);
  const [recordFailed, setRecordFailed] = useState(false);
  const engine = useConversation({ convId: sessionId, api });
  const engineRef = useRef(engine);
  engineRef.current = engine;

  useEffect(() => {
    setRecord(null);
    setRecordFailed(false);
    let active = true;
    const read = () => {
      const current = captureGeneration();
      apiRef.current.getSession(sessionId).then(
        (body) => {
          if (!active || !current()) return;
          setRecord(body as WorkSessionRecord);
          setRecordFailed(false);
        },
        (error: unknown) => {
          if (active && current() && !(error instanceof SessionChangedError)) setRecordFailed(true);
        },
      );
    };
    read();
    const timer = setInterval(() => {
      read();
      engineRef.current.reload();
    }, WORK_SESSION_REFRESH_MS);
    return () => {
      active = false;
      clearInterval(timer);
    };
  }, [sessionId]);

  const steer = useCallback(
    async (text: string): Promise<SteerOutcome> => {
      const plan = planSteer(text, engineRef.current.streaming, t);
      if (plan.kind === "ignore") return { sent: false, note: "", giveBack: false };
      if (plan.kind === "busy") return { sent: false, note: plan.note, giveBack: true };
      try {
        await apiRef.current.steerWorkSession(sessionId, plan.text);
      } catch (error) {
        const failure = steerFailure(error, t);
        if (!failure.sent) return { sent: false, note: failure.message, giveBack: true };
      }
      engineRef.current.reload();
      return { sent: true };
    },
    [sessionId, t],
  );

  const stop = useCallback(
    (mode: StopMode) => {
      engineRef.current.local.showStop(mode);
      apiRef.current.stopWorkSession(sessionId, mode).catch(() => {});
    },
    [sessionId],
  );

  const subtitle = workSessionSubtitle(
    {
      sessionFailed: recordFailed,
      historyFailed: engine.loadFailed,
      historyEmpty: engine.messages.length === 0,
      agentName: record?.agent_name ?? null,
    },
    t,
  );

  return { engine, record, subtitle, steer, stop };
}
