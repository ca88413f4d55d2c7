import type { ConversationEffect } from "./effects";
import { nextSeq, reloadHistory, resetStream, type Step } from "./engineState";
import { noteForwarded } from "./forwardedNotes";
import { flag, record, text, type Payload } from "./payload";
import type { ConversationState, StreamBlock } from "./types";

/** How long a declined turn ("nothing to add") stays visible. */
export const DECLINED_VISIBLE_MS = 900;

/** How many routing entries are kept. */
export const ROUTING_LIMIT = 20;

function appendText(blocks: readonly StreamBlock[], content: string): StreamBlock[] {
  const last = blocks[blocks.length - 1];
  if (last && last.type === "text") {
    return [...blocks.slice(0, -1), { ...last, content: last.content + content }];
  }
  const index = blocks.length;
  return [...blocks, { id: `t${index}`, type: "text", content, index }];
}

function withLastTool(blocks: readonly StreamBlock[], change: (block: StreamBlock) => StreamBlock): StreamBlock[] {
  for (let index = blocks.length - 1; index >= 0; index -= 1) {
    if (blocks[index]!.type === "tool_call") {
      const copy = [...blocks];
      copy[index] = change(blocks[index]!);
      return copy;
    }
  }
  return [...blocks];
}

function nextPhase(state: ConversationState, metadata: Payload | null, now: number) {
  const stage = (metadata && text(metadata, "stage")) || "preparing";
  const detail = (metadata && text(metadata, "detail")) || "";
  const previous = state.phase;
  const leftElsewhere = previous?.stage === "busy_elsewhere" && stage !== "busy_elsewhere";
  const startedAt = leftElsewhere || !previous ? now : previous.startedAt;
  return { stage, detail, startedAt };
}

/**
 * One "stream_chunk", checked in a fixed order: a suppressed request is
 * dropped, routing and forwarding are noted even for an ignored session, and
 * only then are chunks of ignored sessions dropped before the visible turn
 * changes.
 */
export function applyStreamChunk(state: ConversationState, payload: Payload, now: number): Step {
  const effects: ConversationEffect[] = [];
  const type = text(payload, "type") ?? "";
  const requestId = text(payload, "request_id");
  const sessionId = text(payload, "session_id");
  const metadata = record(payload, "metadata");

  if (requestId !== null && state.suppressed.has(requestId)) return { state, effects };

  if (type === "routing") {
    const [next, seq] = nextSeq(state);
    const entry = { sessionId: sessionId ?? "", chip: metadata ?? {}, requestId, seq };
    return { state: { ...next, routings: [...state.routings, entry].slice(-ROUTING_LIMIT) }, effects };
  }

  if (type === "answer_forwarded" || (type === "complete" && flag(metadata, "answer_forwarded"))) {
    let next: ConversationState = { ...state, phase: null };
    const key = requestId ?? "";
    const asChunk = type === "answer_forwarded";
    const seen = state.forwardedKinds[key];
    if (seen === undefined || (seen === false && asChunk)) {
      const [counted, seq] = nextSeq(next);
      const forwarded = {
        requestId: key,
        waitingSessionId: (metadata && text(metadata, "waiting_session_id")) ?? "",
        waitingSessionTitle: (metadata && text(metadata, "waiting_session_title")) ?? "",
        seq,
      };
      next = {
        ...counted,
        forwarded,
        forwardedKinds: { ...state.forwardedKinds, [key]: asChunk },
        forwardedNotes: noteForwarded(state.forwardedNotes, forwarded, new Map(Object.entries(state.replies))),
      };
      if (seen === undefined) next = reloadHistory(next, effects);
    }
    return { state: next, effects };
  }

  if (sessionId !== null && state.ignored.has(sessionId)) return { state, effects };

  let next: ConversationState = { ...state, turnMark: false };
  const author = text(payload, "author_agent_id");
  const content = text(payload, "content") ?? "";
  switch (type) {
    case "status":
      next = { ...next, phase: nextPhase(state, metadata, now) };
      break;
    case "content_start":
      next = resetStream({ ...next, phase: null }, effects);
      next = { ...next, streamingRequestId: requestId, streamingAuthorId: author, streaming: true, step: 0 };
      effects.push({ type: "callback", name: "onTurnStart" });
      break;
    case "turn_boundary":
      next = { ...next, step: next.step + 1 };
      break;
    case "content_delta":
      next = {
        ...next,
        phase: null,
        streaming: true,
        streamingAuthorId: author ?? next.streamingAuthorId,
        streamingText: next.streamingText + content,
        streamingBlocks: appendText(next.streamingBlocks, content),
      };
      effects.push({ type: "callback", name: "onDelta", text: content });
      break;
    case "tool_use_start": {
      const index = next.streamingBlocks.length;
      const block: StreamBlock = {
        id: `tool${index}`,
        type: "tool_call",
        content,
        tool_input: metadata?.input ?? "",
        index,
      };
      next = {
        ...next,
        phase: null,
        streaming: true,
        streamingAuthorId: author ?? next.streamingAuthorId,
        streamingBlocks: [...next.streamingBlocks, block],
      };
      break;
    }
    case "tool_use_done": {
      const result = metadata?.full_result ?? metadata?.result_preview ?? "";
      next = { ...next, streamingBlocks: withLastTool(next.streamingBlocks, (block) => ({ ...block, tool_result: result })) };
      break;
    }
    case "complete":
      if (flag(metadata, "skipped")) {
        if (next.declinedTimer) effects.push({ type: "cancelDeclinedTimer" });
        const token = next.seq + 1;
        next = { ...next, seq: token, declined: true, declinedTimer: { token } };
        effects.push({ type: "startDeclinedTimer", token, ms: DECLINED_VISIBLE_MS });
      } else if (flag(metadata, "interrupted") || flag(metadata, "partial")) {
        next = reloadHistory(resetStream(next, effects), effects);
      }
      break;
    case "error":
      effects.push({ type: "callback", name: "onComplete" });
      next = reloadHistory(resetStream(next, effects), effects);
      break;
    default:
      // A plain "complete" and "tool_call" change nothing: the stored reply arrives as "agent_response".
      break;
  }
  return { state: next, effects };
}
