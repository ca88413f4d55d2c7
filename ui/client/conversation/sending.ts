import type { ConversationEffect } from "./effects";
import { nextSeq, resetStream, type Step } from "./engineState";
import type { ConversationInput, SendTag } from "./inputs";
import type { ConversationState, Message } from "./types";

type SendInput = Extract<ConversationInput, { type: "send" }>;

// A server that never acknowledges must not make the list of remembered sends grow for ever.
const SENT_LIMIT = 20;

/** The "send_message" payload of one send. */
export function sendPayload(state: ConversationState, input: SendInput): Record<string, unknown> {
  const payload: Record<string, unknown> = {
    session_id: input.sessionId ?? state.convId,
    prompt: input.text,
    stream: true,
  };
  if (input.unifiedAgentId !== undefined) {
    payload.unified = true;
    payload.agent_id = input.unifiedAgentId;
  }
  if (input.replyTo) {
    payload.reply_to_message_id = input.replyTo.messageId;
    if (input.replyTo.excerpt) payload.reply_excerpt = input.replyTo.excerpt;
  }
  if (input.voice) payload.metadata = { voice: true };
  // Every send carries its request id, so a refusal or an acknowledgement can be matched to it.
  payload.request_id = input.requestId;
  if (input.attachments && input.attachments.length > 0) payload.attachments = input.attachments;
  return payload;
}

/** Appends the local echo, remembers the send for a refusal, and hands the message to the socket. */
export function applySend(state: ConversationState, input: SendInput, now: number): Step {
  const replyTo = input.replyTo ?? null;
  const echo: Message = {
    client_id: input.clientId,
    role: "user",
    content: input.text,
    created_at: new Date(now).toISOString(),
    author_agent_id: null,
  };
  if (replyTo) {
    echo.metadata = {
      reply_to: {
        message_id: replyTo.messageId,
        excerpt: replyTo.excerpt || replyTo.preview || "",
        selected: Boolean(replyTo.excerpt),
      },
    };
  }
  const next: ConversationState = {
    ...state,
    messages: [...state.messages, echo],
    replies: replyTo ? { ...state.replies, [input.requestId]: replyTo.messageId } : state.replies,
    sent: [
      ...state.sent,
      { clientId: input.clientId, requestId: input.requestId, text: input.text, files: input.files ?? [], replyTo },
    ].slice(-SENT_LIMIT),
  };
  const tag: SendTag = { kind: "message", clientId: input.clientId };
  return { state: next, effects: [{ type: "socketSend", messageType: "send_message", payload: sendPayload(state, input), tag }] };
}

/** A send that never left: its echo goes, the phase says so, and the draft gets it back. */
function failSend(state: ConversationState, clientId: string, now: number): ConversationState {
  const entry = state.sent.find((sent) => sent.clientId === clientId);
  const [next, seq] = nextSeq(state);
  const failed: ConversationState = {
    ...next,
    phase: { stage: "send_failed", detail: "", startedAt: now },
    messages: state.messages.filter((message) => message.client_id !== clientId),
    sent: state.sent.filter((sent) => sent.clientId !== clientId),
  };
  if (!entry) return failed;
  return { ...failed, restored: { text: entry.text, files: entry.files, replyTo: entry.replyTo, seq } };
}

export function applySocketSendResult(state: ConversationState, tag: SendTag, ok: boolean, now: number): ConversationState {
  if (tag.kind === "message") {
    if (!state.sent.some((sent) => sent.clientId === tag.clientId)) return state;
    return ok ? { ...state, phase: { stage: "preparing", detail: "", startedAt: now } } : failSend(state, tag.clientId, now);
  }
  // A queued message that never reached the server: the chip goes and its text returns to the draft.
  if (ok || state.chip?.id !== tag.queuedId) return state;
  const [next, seq] = nextSeq(state);
  const replyTo = state.rememberedChip?.id === tag.queuedId ? state.rememberedChip.replyTo : null;
  return {
    ...next,
    chip: null,
    rememberedChip: state.rememberedChip?.id === tag.queuedId ? null : state.rememberedChip,
    restored: { text: state.chip.text, files: [], replyTo, seq },
  };
}

export function applyUnreadable(state: ConversationState, input: Extract<ConversationInput, { type: "sendUnreadable" }>, now: number): ConversationState {
  const [next, seq] = nextSeq(state);
  return {
    ...next,
    phase: { stage: "send_failed", detail: "", startedAt: now },
    restored: { text: input.text, files: input.files, replyTo: input.replyTo, seq },
  };
}

export function applyQueue(state: ConversationState, input: Extract<ConversationInput, { type: "queue" }>): Step {
  const trimmed = input.text.trim();
  if (!trimmed) return { state, effects: [] };
  const replyTo = input.replyTo ?? null;
  const chip = { id: input.id, text: trimmed, when: input.when };
  const payload: Record<string, unknown> = { session_id: state.convId, queued_id: chip.id, text: trimmed, when: chip.when };
  if (replyTo) {
    payload.reply_to_message_id = replyTo.messageId;
    if (replyTo.excerpt) payload.reply_excerpt = replyTo.excerpt;
  }
  return {
    state: {
      ...state,
      chip,
      queueRefusal: null,
      rememberedChip: replyTo ? { id: chip.id, text: trimmed, sessionId: state.convId, replyTo } : state.rememberedChip,
    },
    effects: [{ type: "socketSend", messageType: "queue_message", payload, tag: { kind: "queue", queuedId: chip.id } }],
  };
}

export function applyUpdateChip(state: ConversationState, patch: Extract<ConversationInput, { type: "updateChip" }>["patch"]): Step {
  const chip = state.chip;
  if (!chip) return { state, effects: [] };
  const payload: Record<string, unknown> = { session_id: state.convId, queued_id: chip.id };
  if (patch.text !== undefined) payload.text = patch.text;
  if (patch.when !== undefined) payload.when = patch.when;
  const remembered =
    state.rememberedChip?.id === chip.id && patch.text !== undefined ? { ...state.rememberedChip, text: patch.text } : state.rememberedChip;
  return {
    state: { ...state, chip: { ...chip, ...patch }, rememberedChip: remembered },
    effects: [{ type: "socketSend", messageType: "update_queued", payload }],
  };
}

export function applyCancelChip(state: ConversationState): Step {
  const chip = state.chip;
  const cleared = { ...state, queueRefusal: null };
  if (!chip) return { state: cleared, effects: [] };
  return {
    state: { ...cleared, chip: null, rememberedChip: state.rememberedChip?.id === chip.id ? null : state.rememberedChip },
    effects: [{ type: "socketSend", messageType: "cancel_queued", payload: { session_id: state.convId, queued_id: chip.id } }],
  };
}

export function applyStop(state: ConversationState, mode: string): Step {
  const effects: ConversationEffect[] = [];
  const next = mode === "discard" ? resetStream(state, effects) : { ...state, pendingStop: "keep" as const };
  effects.push({ type: "socketSend", messageType: "stop_agent", payload: { session_id: state.convId, mode } });
  return { state: next, effects };
}
