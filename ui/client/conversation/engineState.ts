import type { ConversationEffect } from "./effects";
import type { ConversationState } from "./types";

/** What one step of the engine produces. */
export interface Step {
  state: ConversationState;
  effects: ConversationEffect[];
}

export function initialState(convId: string, socketKey: string | null, epoch = 0): ConversationState {
  return {
    epoch,
    convId,
    socketKey,
    messages: [],
    hasMore: false,
    loadFailed: false,
    historyLoaded: false,
    loadAsked: 0,
    loadApplied: 0,
    streaming: false,
    streamingText: "",
    streamingBlocks: [],
    streamingAuthorId: null,
    streamingRequestId: null,
    declined: false,
    declinedTimer: null,
    phase: null,
    workProgress: [],
    step: 0,
    pendingStop: null,
    chip: null,
    rememberedChip: null,
    routings: [],
    forwarded: null,
    forwardedKinds: {},
    refusal: null,
    attachmentError: null,
    queueRefusal: null,
    acked: null,
    refusedMove: null,
    resent: null,
    restored: null,
    suppressed: new Set(),
    ignored: new Set(),
    replies: {},
    forwardedNotes: [],
    sent: [],
    connected: false,
    acks: 0,
    turnMark: false,
    workMark: false,
    seq: 0,
  };
}

export type KeepPhase = "none" | "preparing";

/**
 * Clears the visible turn. The variant used when following another session
 * keeps a "preparing" phase: the send that caused the move is still on its way.
 */
export function resetStream(state: ConversationState, effects: ConversationEffect[], keep: KeepPhase = "none"): ConversationState {
  if (state.declinedTimer) effects.push({ type: "cancelDeclinedTimer" });
  const phase = keep === "preparing" && state.phase?.stage === "preparing" ? state.phase : null;
  return {
    ...state,
    declinedTimer: null,
    streamingText: "",
    streamingBlocks: [],
    streaming: false,
    declined: false,
    streamingAuthorId: null,
    streamingRequestId: null,
    pendingStop: null,
    step: 0,
    phase,
  };
}

/** Asks for the newest page; only the newest load asked for may apply. */
export function reloadHistory(state: ConversationState, effects: ConversationEffect[]): ConversationState {
  const load = state.loadAsked + 1;
  effects.push({ type: "loadNewest", epoch: state.epoch, load, convId: state.convId });
  return { ...state, loadAsked: load };
}

/** The next `seq`, so that the same value published twice is still seen as new. */
export function nextSeq(state: ConversationState): [ConversationState, number] {
  const seq = state.seq + 1;
  return [{ ...state, seq }, seq];
}
