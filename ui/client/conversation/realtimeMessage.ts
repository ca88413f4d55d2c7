import { isPlainObject } from "../kit/isPlainObject";
import type { RealtimeMessage } from "../realtime/RealtimeSocket";
import type { ConversationEffect } from "./effects";
import { nextSeq, reloadHistory, resetStream, type Step } from "./engineState";
import { flag, record, text, type Payload } from "./payload";
import { ATTACHMENT_REFUSALS, REFUSAL_CODES } from "./refusalCodes";
import { applySend } from "./sending";
import { applyStreamChunk } from "./streamChunk";
import type { ConversationState, SentMessage, StreamBlock, WorkItem } from "./types";

// Messages that concern one session and are dropped for an ignored one.
const SESSION_BOUND = new Set(["agent_response", "message_retracted", "agent_injected", "streaming_snapshot", "work_progress"]);

function snapshotBlocks(payload: Payload, content: string): StreamBlock[] {
  const blocks = payload.blocks;
  if (Array.isArray(blocks)) return blocks.map((block) => ({ ...(block as StreamBlock) }));
  return content ? [{ id: "t0", type: "text", content, index: 0 }] : [];
}

function workItems(payload: Payload, now: number): WorkItem[] {
  const items = payload.items;
  if (!Array.isArray(items)) return [];
  return items
    .filter(isPlainObject)
    .map((item) => ({ ...(item as Omit<WorkItem, "receivedAt">), receivedAt: now }));
}

function forgetSent(state: ConversationState, requestId: string | null): ConversationState {
  if (requestId === null) return state;
  const sent = state.sent.filter((entry) => entry.requestId !== requestId);
  return sent.length === state.sent.length ? state : { ...state, sent };
}

/** Gives a refused send back to the draft, and forgets it. */
function restoreSent(state: ConversationState, entry: SentMessage): ConversationState {
  const [next, seq] = nextSeq(state);
  return {
    ...next,
    sent: state.sent.filter((other) => other !== entry),
    restored: { text: entry.text, files: entry.files, replyTo: entry.replyTo, seq },
  };
}

function applyError(state: ConversationState, payload: Payload, socketSession: string | null): Step {
  const effects: ConversationEffect[] = [];
  const code = text(payload, "code") ?? "";
  const message = text(payload, "message") ?? "";
  const details = record(payload, "details");
  const queuedId = text(payload, "queued_id");
  const sessionId = text(payload, "session_id");
  const requestId = text(payload, "request_id");
  const stored = flag(payload, "stored");
  const matched = requestId === null ? undefined : state.sent.find((entry) => entry.requestId === requestId);

  const missing = details && text(details, "session_id");
  if (code === "SESSION_NOT_FOUND" && missing) {
    let next = state;
    if (missing === state.convId) {
      const current = socketSession ?? state.convId;
      const ignored = new Set(state.ignored);
      ignored.delete(current);
      next = { ...next, convId: current, ignored };
    }
    const [counted, seq] = nextSeq(next);
    next = { ...counted, refusedMove: { sessionId: missing, seq } };
    // The message went nowhere: what the person wrote goes back to the draft.
    if (matched) next = restoreSent(next, matched);
    return { state: next, effects };
  }

  if (queuedId !== null && (sessionId === null || sessionId === state.convId)) {
    const [next, seq] = nextSeq(state);
    return { state: { ...next, queueRefusal: { queuedId, message: message || code, seq } }, effects };
  }

  let next: ConversationState = { ...state, phase: null };
  if (sessionId !== null && sessionId !== state.convId) return { state: next, effects };
  let reload = stored;
  if (REFUSAL_CODES.has(code)) {
    const [counted, seq] = nextSeq(next);
    const shown = message || code;
    next = {
      ...counted,
      attachmentError: shown,
      refusal: requestId === null ? { code, message: shown, seq } : { code, message: shown, seq, requestId },
    };
    reload = true;
    const refused = matched ?? (ATTACHMENT_REFUSALS.has(code) ? next.sent[next.sent.length - 1] : undefined);
    if (stored) next = forgetSent(next, requestId);
    else if (refused) next = restoreSent(next, refused);
  }
  if (reload) next = reloadHistory(next, effects);
  return { state: next, effects };
}

function applyQueuedAck(state: ConversationState, payload: Payload, freshIds: [string, string], now: number): Step {
  const queuedId = text(payload, "queued_id");
  const ended = flag(payload, "no_active_run");
  const refused = flag(payload, "refused");
  let next = state;
  const chip = state.chip && (queuedId === null || state.chip.id === queuedId) ? state.chip : null;
  const remembered =
    state.rememberedChip && (queuedId === null || state.rememberedChip.id === queuedId) ? state.rememberedChip : null;
  if ((ended || refused) && chip) next = { ...next, chip: null };
  if (remembered) {
    next = { ...next, rememberedChip: null };
    if (ended) {
      // The run it waited for is over: the reply goes out now as a message of its own.
      const [counted, seq] = nextSeq(next);
      const [requestId, clientId] = freshIds;
      next = {
        ...counted,
        resent: { requestId, sessionId: remembered.sessionId, text: remembered.text, replyTo: remembered.replyTo, seq },
      };
      const sent = applySend(
        next,
        { type: "send", clientId, requestId, text: remembered.text, sessionId: remembered.sessionId, replyTo: remembered.replyTo },
        now,
      );
      return { state: sent.state, effects: sent.effects };
    }
  }
  if ((ended || refused) && chip) {
    const [counted, seq] = nextSeq(next);
    next = { ...counted, restored: { text: chip.text, files: [], replyTo: remembered?.replyTo ?? null, seq } };
  }
  return { state: next, effects: [] };
}

/** One message of the conversation's realtime socket other than a stream chunk. */
export function applyRealtimeMessage(
  state: ConversationState,
  message: RealtimeMessage,
  socketSession: string | null,
  freshIds: [string, string],
  now: number,
): Step {
  const payload = message.payload;
  const sessionId = text(payload, "session_id");
  if (SESSION_BOUND.has(message.type) && sessionId !== null && state.ignored.has(sessionId)) {
    return { state, effects: [] };
  }
  const effects: ConversationEffect[] = [];
  switch (message.type) {
    case "stream_chunk":
      return applyStreamChunk(state, payload, now);
    case "connection_ack": {
      let next: ConversationState = { ...state, connected: true, acks: state.acks + 1 };
      if (state.acks > 0) {
        if (next.turnMark) next = resetStream(next, effects);
        if (next.workMark) next = { ...next, workProgress: [] };
        next = reloadHistory({ ...next, turnMark: false, workMark: false }, effects);
      }
      return { state: next, effects };
    }
    case "agent_response":
      effects.push({ type: "callback", name: "onComplete" });
      return { state: reloadHistory(resetStream(state, effects), effects), effects };
    case "message_retracted":
      effects.push({ type: "callback", name: "onRetracted" });
      return { state: reloadHistory(resetStream(state, effects), effects), effects };
    case "agent_injected":
      return { state: reloadHistory({ ...state, chip: null }, effects), effects };
    case "streaming_snapshot": {
      if (payload.streaming === false) return { state, effects };
      const content = text(payload, "content") ?? "";
      const author = text(payload, "author_agent_id");
      return {
        state: {
          ...state,
          turnMark: false,
          streamingText: content,
          streamingBlocks: snapshotBlocks(payload, content),
          streaming: true,
          declined: false,
          phase: null,
          streamingAuthorId: author ?? state.streamingAuthorId,
        },
        effects,
      };
    }
    case "work_progress":
      if (sessionId !== null && sessionId !== state.convId) return { state, effects };
      return { state: { ...state, workMark: false, workProgress: workItems(payload, now) }, effects };
    case "message_received": {
      const requestId = text(payload, "request_id") ?? "";
      const [next, seq] = nextSeq(forgetSent(state, requestId));
      return { state: { ...next, acked: { requestId, seq } }, effects };
    }
    case "queued_ack":
      return applyQueuedAck(state, payload, freshIds, now);
    case "error":
      return applyError(state, payload, socketSession);
    default:
      return { state, effects };
  }
}
