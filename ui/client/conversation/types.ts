// The data of one open conversation as the engine holds it. Rows are the
// server's own (the engine never changes a stored row); everything else is the
// engine's view of the live turn, the queued message and what the server
// refused.

import type { ForwardedNote } from "./forwardedNotes";

export type Role = "user" | "assistant";

/** One row as the server returns it in history pages and feeds, or a local echo. */
export interface Message {
  /** Set once stored; a local echo has none and carries `client_id` instead. */
  id?: number;
  client_id?: string;
  role: Role;
  content: string;
  created_at: string;
  author_agent_id?: string | null;
  blocks?: unknown[];
  metadata?: Record<string, unknown>;
  awaiting_reply?: boolean;
  wa_delivery?: string;
  // In an agent's unified feed:
  session_id?: string;
  session_title?: string;
  request_id?: string;
  awaiting_route?: boolean;
}

export type BlockType = "text" | "tool_call";

/** One block of the visible turn while it streams. */
export interface StreamBlock {
  id: string;
  type: BlockType;
  content: string;
  tool_input?: unknown;
  tool_result?: unknown;
  index: number;
}

/** What the agent is doing before anything visible arrives. */
export interface StreamPhase {
  stage: string;
  detail: string;
  startedAt: number;
}

export type QueueWhen = "on_complete" | "next";

export interface QueuedChip {
  id: string;
  text: string;
  when: QueueWhen;
}

export type StopMode = "keep" | "discard";

/** The message a send answers, and what of it was quoted. */
export interface ReplyTarget {
  messageId: number;
  /** The quoted selection, when the person selected part of the message. */
  excerpt?: string;
  preview?: string;
}

/** A file ready to go on the socket. */
export interface EncodedAttachment {
  name: string;
  content_base64: string;
}

export interface RoutingEntry {
  sessionId: string;
  chip: Record<string, unknown>;
  requestId: string | null;
  seq: number;
}

export interface Forwarded {
  requestId: string;
  waitingSessionId: string;
  waitingSessionTitle: string;
  seq: number;
}

export interface Refusal {
  code: string;
  message: string;
  seq: number;
  requestId?: string;
}

export interface QueueRefusal {
  queuedId: string;
  message: string;
  seq: number;
}

export interface Acked {
  requestId: string;
  seq: number;
}

export interface RefusedMove {
  sessionId: string;
  seq: number;
}

export interface Resent {
  requestId: string;
  sessionId: string;
  text: string;
  replyTo: ReplyTarget | null;
  seq: number;
}

/**
 * Something the person wrote that did not get through: the view puts it back
 * into the draft when the draft is blank, so nothing written is lost.
 */
export interface Restored {
  text: string;
  files: readonly File[];
  replyTo: ReplyTarget | null;
  seq: number;
}

/** One line of the work list, as the server sends it, with when it arrived. */
export interface WorkItem {
  work_session_id?: string;
  assignee_name?: string;
  task?: string;
  state?: string;
  tool?: string;
  turn?: number;
  elapsed_s?: number;
  tool_count?: number;
  tools?: string[];
  receivedAt: number;
}

/** A send the engine still remembers, so a refusal can give its text back. */
export interface SentMessage {
  clientId: string;
  requestId: string;
  text: string;
  files: readonly File[];
  replyTo: ReplyTarget | null;
}

/** The queued reply whose text goes out as a message if the run has already ended. */
export interface RememberedChip {
  id: string;
  text: string;
  sessionId: string;
  replyTo: ReplyTarget | null;
}

export type DeclinedTimer = { token: number } | null;

/** Everything the engine holds for one open conversation; all of it resets when the conversation changes. */
export interface ConversationState {
  /** Grows on every change of conversation, so a late result of the old one is recognised. */
  epoch: number;
  convId: string;
  /** The socket's own key when it outlives changes of `convId` (the unified conversation). */
  socketKey: string | null;

  messages: readonly Message[];
  hasMore: boolean;
  loadFailed: boolean;
  historyLoaded: boolean;
  /** The newest history load asked for, and the newest one applied. */
  loadAsked: number;
  loadApplied: number;

  streaming: boolean;
  streamingText: string;
  streamingBlocks: readonly StreamBlock[];
  streamingAuthorId: string | null;
  streamingRequestId: string | null;
  declined: boolean;
  declinedTimer: DeclinedTimer;
  phase: StreamPhase | null;
  workProgress: readonly WorkItem[];
  step: number;
  pendingStop: StopMode | null;

  chip: QueuedChip | null;
  rememberedChip: RememberedChip | null;

  routings: readonly RoutingEntry[];
  forwarded: Forwarded | null;
  /** Request id → whether its forwarding came as an "answer_forwarded" chunk. */
  forwardedKinds: Readonly<Record<string, boolean>>;
  refusal: Refusal | null;
  attachmentError: string | null;
  queueRefusal: QueueRefusal | null;
  acked: Acked | null;
  refusedMove: RefusedMove | null;
  resent: Resent | null;
  restored: Restored | null;

  suppressed: ReadonlySet<string>;
  ignored: ReadonlySet<string>;

  /** Request id → the message a reply sent from here answers. */
  replies: Readonly<Record<string, number>>;
  /** "→ passed to …" notes under replies whose answer went to the work that asked. */
  forwardedNotes: readonly ForwardedNote[];

  /** Sends not yet confirmed, oldest first. */
  sent: readonly SentMessage[];

  connected: boolean;
  acks: number;
  /** Raised by an unexpected drop: the half turn and the work list may be stale. */
  turnMark: boolean;
  workMark: boolean;

  /** The counter behind every `seq` above. */
  seq: number;
}
