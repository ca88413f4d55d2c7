import type { RealtimeMessage } from "../realtime/RealtimeSocket";
import type { HistoryPage } from "./historyMerge";
import type { EncodedAttachment, QueueWhen, QueuedChip, ReplyTarget, StopMode } from "./types";

/** Everything that can happen to an open conversation; the engine's reducer takes one at a time. */
export type ConversationInput =
  /** Another conversation opens (or the socket's key changes): everything starts afresh. */
  | { type: "open"; convId: string; socketKey: string | null }
  /** The same socket follows another session (the unified conversation). */
  | { type: "follow"; convId: string }
  | { type: "reload" }
  | { type: "newestLoaded"; epoch: number; load: number; page: HistoryPage }
  | { type: "newestFailed"; epoch: number; load: number }
  | { type: "olderLoaded"; epoch: number; page: HistoryPage }
  /**
   * A message from the realtime socket. `socketSession` is the session the
   * socket follows after it saw the message; `freshIds` are new UUIDs for a
   * send the message may cause (a queued reply whose run already ended).
   */
  | { type: "realtime"; message: RealtimeMessage; socketSession: string | null; freshIds: [string, string] }
  | { type: "dropped" }
  | { type: "declinedElapsed"; token: number }
  | {
      type: "send";
      clientId: string;
      requestId: string;
      text: string;
      sessionId?: string;
      voice?: boolean;
      unifiedAgentId?: string;
      replyTo?: ReplyTarget | null;
      attachments?: readonly EncodedAttachment[];
      files?: readonly File[];
    }
  /** A send that could not even be built (a file could not be read). */
  | { type: "sendUnreadable"; text: string; files: readonly File[]; replyTo: ReplyTarget | null }
  | { type: "socketSendResult"; tag: SendTag; ok: boolean }
  | { type: "queue"; id: string; text: string; when: QueueWhen; replyTo?: ReplyTarget | null }
  | { type: "updateChip"; patch: Partial<Pick<QueuedChip, "text" | "when">> }
  | { type: "cancelChip" }
  | { type: "stop"; mode: StopMode | string }
  | { type: "cancel" }
  | { type: "suppressRequest"; requestId: string }
  | { type: "ignoreSession"; sessionId: string }
  | { type: "clearStream" }
  | { type: "clearAttachmentError" }
  | { type: "clearQueueRefusal" }
  // Conversations that queue and stop over REST (a channel's thread) tell the engine what
  // they did instead of having it send on the socket.
  | { type: "chipPlaced"; chip: QueuedChip }
  | { type: "chipEdited"; patch: Partial<Pick<QueuedChip, "text" | "when">> }
  /** The chip goes; with `giveBack` its text returns to the draft (the queueing failed). */
  | { type: "chipDropped"; giveBack: boolean }
  | { type: "stopShown"; mode: StopMode | string }
  /** Something written did not get through another way: it goes back to the draft. */
  | { type: "giveBack"; text: string; files: readonly File[]; replyTo: ReplyTarget | null };

/** Which of the engine's own sends a socket result belongs to. */
export type SendTag = { kind: "message"; clientId: string } | { kind: "queue"; queuedId: string };
