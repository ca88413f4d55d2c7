import type { ConversationEffect } from "./effects";
import { initialState, nextSeq, reloadHistory, resetStream, type Step } from "./engineState";
import { mergeNewestPage, mergeOlderPage } from "./historyMerge";
import type { ConversationInput } from "./inputs";
import { applyRealtimeMessage } from "./realtimeMessage";
import {
  applyCancelChip,
  applyQueue,
  applySend,
  applySocketSendResult,
  applyStop,
  applyUnreadable,
  applyUpdateChip,
} from "./sending";
import type { ConversationState } from "./types";

const unchanged = (state: ConversationState): Step => ({ state, effects: [] });

/**
 * The conversation engine: every rule about one open conversation, as a pure
 * step from one state to the next with the effects its hook must run.
 */
export function conversationReducer(state: ConversationState, input: ConversationInput, now: number): Step {
  const effects: ConversationEffect[] = [];
  switch (input.type) {
    case "open": {
      if (state.declinedTimer) effects.push({ type: "cancelDeclinedTimer" });
      const fresh = initialState(input.convId, input.socketKey, state.epoch + 1);
      return { state: reloadHistory(fresh, effects), effects };
    }
    case "follow": {
      if (input.convId === state.convId) return unchanged(state);
      const ignored = new Set(state.ignored);
      if (state.convId !== state.socketKey) ignored.add(state.convId);
      ignored.delete(input.convId);
      let next = resetStream({ ...state, convId: input.convId, ignored, workProgress: [] }, effects, "preparing");
      effects.push({ type: "resubscribe", sessionId: input.convId });
      next = { ...next, workMark: false };
      return { state: next, effects };
    }
    case "reload":
      return { state: reloadHistory(state, effects), effects };
    case "newestLoaded": {
      if (input.epoch !== state.epoch || input.load <= state.loadApplied) return unchanged(state);
      const merged = mergeNewestPage(state, input.page);
      return unchanged({
        ...state,
        ...merged,
        loadApplied: input.load,
        loadFailed: false,
        historyLoaded: true,
      });
    }
    case "newestFailed":
      if (input.epoch !== state.epoch || input.load <= state.loadApplied) return unchanged(state);
      return unchanged({ ...state, loadFailed: true });
    case "olderLoaded": {
      if (input.epoch !== state.epoch) return unchanged(state);
      const { added: _added, ...merged } = mergeOlderPage(state, input.page);
      return unchanged({ ...state, ...merged });
    }
    case "realtime":
      return applyRealtimeMessage(state, input.message, input.socketSession, input.freshIds, now);
    case "dropped":
      return unchanged({ ...state, connected: false, turnMark: true, workMark: true });
    case "declinedElapsed":
      if (state.declinedTimer?.token !== input.token) return unchanged(state);
      return { state: resetStream({ ...state, declinedTimer: null }, effects), effects };
    case "send":
      return applySend(state, input, now);
    case "sendUnreadable":
      return unchanged(applyUnreadable(state, input, now));
    case "socketSendResult":
      return unchanged(applySocketSendResult(state, input.tag, input.ok, now));
    case "queue":
      return applyQueue(state, input);
    case "updateChip":
      return applyUpdateChip(state, input.patch);
    case "cancelChip":
      return applyCancelChip(state);
    case "stop":
      return applyStop(state, input.mode);
    case "cancel":
      return {
        state,
        effects: [{ type: "socketSend", messageType: "cancel_message", payload: { session_id: state.convId } }],
      };
    case "suppressRequest": {
      const suppressed = new Set(state.suppressed).add(input.requestId);
      const next = { ...state, suppressed };
      if (state.streamingRequestId !== input.requestId) return unchanged(next);
      return { state: resetStream(next, effects), effects };
    }
    case "ignoreSession":
      if (input.sessionId === state.convId) return unchanged(state);
      return unchanged({ ...state, ignored: new Set(state.ignored).add(input.sessionId) });
    case "clearStream":
      return { state: resetStream(state, effects), effects };
    case "clearAttachmentError":
      return unchanged({ ...state, attachmentError: null });
    case "clearQueueRefusal":
      return unchanged({ ...state, queueRefusal: null });
    case "chipPlaced":
      return unchanged({ ...state, chip: input.chip, queueRefusal: null });
    case "chipEdited":
      return unchanged(state.chip ? { ...state, chip: { ...state.chip, ...input.patch } } : state);
    case "chipDropped": {
      const chip = state.chip;
      if (!chip) return unchanged(state);
      const dropped = { ...state, chip: null };
      if (!input.giveBack) return unchanged(dropped);
      const [next, seq] = nextSeq(dropped);
      return unchanged({ ...next, restored: { text: chip.text, files: [], replyTo: null, seq } });
    }
    case "stopShown":
      if (input.mode === "discard") return { state: resetStream(state, effects), effects };
      return unchanged({ ...state, pendingStop: "keep" });
    case "giveBack": {
      const [next, seq] = nextSeq(state);
      return unchanged({ ...next, restored: { text: input.text, files: input.files, replyTo: input.replyTo, seq } });
    }
  }
}
