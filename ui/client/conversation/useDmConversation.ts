import { useCallback, useEffect, useRef, useState } from "react";
import { newUuid } from "../kit/uuid";
import type { ConversationApi } from "./conversationApi";
import { readHistoryPage } from "./historyMerge";
import type { Message } from "./types";
import {
  useConversation,
  type ConversationCallbacks,
  type ConversationController,
  type SendOptions,
} from "./useConversation";
import { useDeliveryRefresh } from "./useDeliveryRefresh";
import { retractVoiceTurn, type VoiceTurn } from "./voiceRetraction";

export interface DmApi extends ConversationApi {
  deleteMessage(sessionId: string, messageId: number): Promise<unknown>;
}

/** A spoken reply is waited for at most this long. */
export const SPOKEN_REPLY_WAIT_MS = 45000;

export interface DmConversation {
  engine: ConversationController;
  /** The engine's send; anything new that goes ends a retraction under way. */
  send: (text: string, options?: SendOptions) => Promise<boolean>;
  /** A voice turn went out and its spoken reply has not started yet. */
  awaitingSpokenReply: boolean;
  /** Sends what the person said; resolves false when it did not leave. */
  sendVoice: (text: string) => Promise<boolean>;
  /** Takes the last voice turn back: its reply is discarded and the row it stored deleted. */
  retractVoice: () => void;
}

function highestStoredId(messages: readonly Message[]): number | null {
  let highest: number | null = null;
  for (const message of messages) {
    if (typeof message.id === "number" && (highest === null || message.id > highest)) highest = message.id;
  }
  return highest;
}

/**
 * A conversation with one agent in one session, with the voice turns the
 * hands-free conversation drives.
 */
export function useDmConversation(sessionId: string, api: DmApi, callbacks: ConversationCallbacks = {}): DmConversation {
  const [awaitingSpokenReply, setAwaiting] = useState(false);
  const waitTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const lastVoiceTurn = useRef<VoiceTurn | null>(null);
  // Whether the retraction under way still stands: a completed turn, a retraction the
  // server announced and any new send end it.
  const retraction = useRef<{ stands: boolean; stop: () => void } | null>(null);
  const apiRef = useRef(api);
  apiRef.current = api;

  const endWait = useCallback(() => {
    if (waitTimer.current) clearTimeout(waitTimer.current);
    waitTimer.current = null;
    setAwaiting(false);
  }, []);
  const endRetraction = useCallback(() => {
    if (retraction.current) retraction.current.stands = false;
  }, []);

  const engine = useConversation({
    convId: sessionId,
    api,
    callbacks: {
      ...callbacks,
      onTurnStart: () => {
        endWait();
        callbacks.onTurnStart?.();
      },
      onComplete: () => {
        endWait();
        endRetraction();
        callbacks.onComplete?.();
      },
      onRetracted: () => {
        endRetraction();
        callbacks.onRetracted?.();
      },
    },
  });
  const engineRef = useRef(engine);
  engineRef.current = engine;
  useDeliveryRefresh(engine.messages, engine.reload);

  // Nothing of a voice turn outlives its conversation.
  useEffect(
    () => () => {
      endWait();
      retraction.current?.stop();
      retraction.current = null;
      lastVoiceTurn.current = null;
    },
    [sessionId, endWait],
  );

  const sendVoice = useCallback(
    async (text: string) => {
      endRetraction();
      const requestId = newUuid();
      const held = engineRef.current.messages;
      lastVoiceTurn.current = { requestId, text, highestHeldId: highestStoredId(held) };
      const sent = await engineRef.current.send(text, { voice: true, requestId });
      if (sent) {
        setAwaiting(true);
        if (waitTimer.current) clearTimeout(waitTimer.current);
        waitTimer.current = setTimeout(endWait, SPOKEN_REPLY_WAIT_MS);
      }
      return sent;
    },
    [endWait, endRetraction],
  );

  const retractVoice = useCallback(() => {
    const turn = lastVoiceTurn.current;
    if (!turn) return;
    lastVoiceTurn.current = null;
    endWait();
    retraction.current?.stop();
    const current = engineRef.current;
    current.suppressRequest(turn.requestId);
    const state = { stands: true, stop: () => {} };
    retraction.current = state;
    state.stop = retractVoiceTurn(turn, {
      sendStop: () => engineRef.current.stop("discard"),
      stillStands: () => state.stands,
      newestRows: async (limit) => readHistoryPage(await apiRef.current.getMessages(sessionId, { limit })).messages,
      deleteRow: (id) => apiRef.current.deleteMessage(sessionId, id),
      reload: () => engineRef.current.reload(),
    });
  }, [sessionId, endWait]);

  const send = useCallback(
    (text: string, options?: SendOptions) => {
      endRetraction();
      return engineRef.current.send(text, options);
    },
    [endRetraction],
  );

  return { engine, send, awaitingSpokenReply, sendVoice, retractVoice };
}
