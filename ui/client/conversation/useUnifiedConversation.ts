import { useCallback, useEffect, useRef, useState } from "react";
import { SessionChangedError } from "../api/errors";
import { captureGeneration } from "../kit/generationGuard";
import { newUuid } from "../kit/uuid";
import type { ConversationApi } from "./conversationApi";
import { ATTACHMENT_REFUSALS } from "./refusalCodes";
import type { Message } from "./types";
import {
  initialUnifiedState,
  UNIFIED_FEED_ROWS,
  unifiedReducer,
  type UnifiedEffect,
  type UnifiedInput,
  type UnifiedReplyTarget,
  type UnifiedState,
} from "./unifiedFeed";
import { useDeliveryRefresh } from "./useDeliveryRefresh";
import { useConversation, type ConversationCallbacks, type ConversationController, type SendOptions } from "./useConversation";

export interface UnifiedApi extends ConversationApi {
  getUnifiedDmFeed(agentId: string, page: { limit?: number }): Promise<unknown>;
  correctRouting(decisionId: string, target: unknown): Promise<unknown>;
  markThreadRead(threadId: string): Promise<unknown>;
}

/** An activity signal is followed by one feed refresh this much later. */
export const ACTIVITY_REFRESH_MS = 300;

export interface UnifiedConversation {
  engine: ConversationController;
  unified: UnifiedState;
  rows: readonly Message[];
  send: (text: string, options?: Omit<SendOptions, "unified" | "replyTo" | "requestId">, replyTo?: UnifiedReplyTarget | null) => Promise<boolean>;
  undo: (decisionId: string) => void;
  /** The shell saw activity (in a thread, when it knows which): refresh soon. */
  signalActivity: (threadId?: string) => void;
}

function feedRows(body: unknown): Message[] {
  if (Array.isArray(body)) return body as Message[];
  const rows = (body as { messages?: unknown } | null)?.messages;
  return Array.isArray(rows) ? (rows as Message[]) : [];
}

/**
 * Everything one agent said to the person, across its conversations: the
 * engine runs without history on the agent's own socket and follows the
 * session the newest routing chose, while the feed comes from the server.
 */
export function useUnifiedConversation(agentId: string, api: UnifiedApi, callbacks?: ConversationCallbacks): UnifiedConversation {
  const stateRef = useRef<UnifiedState>(initialUnifiedState(agentId));
  const [unified, setUnified] = useState(stateRef.current);
  const apiRef = useRef(api);
  apiRef.current = api;
  const socketKey = `unified:${agentId}`;
  const generation = useRef(0);
  const engineRef = useRef<ConversationController | null>(null);
  const activityTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const dispatch = useCallback((input: UnifiedInput) => {
    const step = unifiedReducer(stateRef.current, input);
    stateRef.current = step.state;
    setUnified(step.state);
    for (const effect of step.effects) run(effect);
  }, []);

  // The runner reads only refs, so the one made at the first render serves throughout.
  const run = (effect: UnifiedEffect): void => {
    const engine = engineRef.current;
    switch (effect.type) {
      case "follow":
        // The followed session is part of the state; the engine follows it on the next render.
        return;
      case "ignoreSession":
        engine?.ignoreSession(effect.sessionId);
        return;
      case "correctRouting":
        apiRef.current.correctRouting(effect.decisionId, effect.target).catch(() => {
          // The correction is the server's record; the message is sent again either way.
        });
        return;
      case "sendAgain":
        void sendTo(effect.sessionId, effect.prompt);
        return;
      case "refreshFeed": {
        const current = captureGeneration(() => generation.current);
        apiRef.current.getUnifiedDmFeed(stateRef.current.agentId, { limit: UNIFIED_FEED_ROWS }).then(
          (body) => current() && dispatch({ type: "feedLoaded", token: effect.token, rows: feedRows(body) }),
          (error: unknown) => {
            if (!(error instanceof SessionChangedError)) console.warn("unified feed: refresh failed", error);
          },
        );
        return;
      }
    }
  };

  const refresh = useCallback(() => dispatch({ type: "refresh" }), [dispatch]);

  const engine = useConversation({
    convId: unified.followed ?? socketKey,
    socketKey,
    history: false,
    api,
    callbacks: {
      ...callbacks,
      onComplete: () => {
        callbacks?.onComplete?.();
        refresh();
      },
    },
  });
  engineRef.current = engine;
  useDeliveryRefresh(unified.rows, refresh);

  const sendTo = async (sessionId: string, text: string, options: SendOptions = {}, replyTo: UnifiedReplyTarget | null = null) => {
    const requestId = newUuid();
    dispatch({ type: "sent", requestId, clientId: newUuid(), prompt: text, replyTo, now: Date.now() });
    const target = replyTo ? { messageId: replyTo.messageId } : null;
    const sent = await (engineRef.current ?? engine).send(text, { ...options, sessionId, requestId, unified: { agentId }, replyTo: target });
    if (!sent) dispatch({ type: "sendFailed", requestId });
    return sent;
  };

  // A new agent is a new conversation: start over and read its feed.
  useEffect(() => {
    generation.current += 1;
    stateRef.current = initialUnifiedState(agentId);
    setUnified(stateRef.current);
    refresh();
    return () => {
      if (activityTimer.current) clearTimeout(activityTimer.current);
    };
  }, [agentId, refresh]);

  useEffect(() => {
    dispatch({ type: "routings", entries: engine.routings, busySessionId: engine.streaming ? engine.convId : null });
  }, [engine.routings, engine.streaming, engine.convId, dispatch]);

  // One refresh per forwarding key, one after each attachment refusal, one after a refused move.
  const forwardedKeys = useRef(new Set<string>());
  useEffect(() => {
    const forwarded = engine.forwarded;
    if (!forwarded) return;
    const key = forwarded.requestId || forwarded.waitingSessionId;
    if (forwardedKeys.current.has(key)) return;
    forwardedKeys.current.add(key);
    refresh();
  }, [engine.forwarded, refresh]);
  useEffect(() => {
    const refusal = engine.refusal;
    if (!refusal) return;
    if (refusal.requestId) dispatch({ type: "sendFailed", requestId: refusal.requestId });
    if (ATTACHMENT_REFUSALS.has(refusal.code)) refresh();
  }, [engine.refusal, refresh, dispatch]);
  useEffect(() => {
    if (engine.refusedMove) dispatch({ type: "refusedMove", sessionId: engine.refusedMove.sessionId });
  }, [engine.refusedMove, dispatch]);
  // A queued reply sent again as a message shows in the feed once the server has it.
  const resentIds = useRef(new Set<string>());
  useEffect(() => {
    if (engine.resent) resentIds.current.add(engine.resent.requestId);
  }, [engine.resent]);
  useEffect(() => {
    if (engine.acked && resentIds.current.delete(engine.acked.requestId)) refresh();
  }, [engine.acked, refresh]);

  const signalActivity = useCallback(
    (threadId?: string) => {
      if (activityTimer.current) clearTimeout(activityTimer.current);
      activityTimer.current = setTimeout(() => {
        activityTimer.current = null;
        refresh();
        const held = threadId !== undefined && stateRef.current.rows.some((row) => row.session_id === threadId);
        if (held && document.visibilityState === "visible") apiRef.current.markThreadRead(threadId).catch(() => {});
      }, ACTIVITY_REFRESH_MS);
    },
    [refresh],
  );

  const send = (text: string, options: Omit<SendOptions, "unified" | "replyTo" | "requestId"> = {}, replyTo: UnifiedReplyTarget | null = null) =>
    sendTo(stateRef.current.followed ?? socketKey, text, options, replyTo);

  return {
    engine,
    unified,
    rows: unified.rows,
    send,
    undo: (decisionId: string) => dispatch({ type: "undo", decisionId }),
    signalActivity,
  };
}
