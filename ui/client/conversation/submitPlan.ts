import { checkAttachments } from "../kit/checkAttachments";
import type { ReplyTarget, StreamPhase } from "./types";

/** The message a submit answers, as the view knows it. */
export interface SubmitReply extends ReplyTarget {
  /** The agent waits for the person's answer to this message. */
  awaited: boolean;
  /** Its session, in the unified conversation. */
  sessionId?: string;
}

export interface SubmitContext {
  streaming: boolean;
  phase: StreamPhase | null;
  /** The session now busy, in the unified conversation. */
  busySessionId?: string | null;
  /** Whether this kind of conversation checks files against the limits. */
  checkFiles: boolean;
}

export type SubmitPlan =
  | { kind: "refuse"; reason: "empty" | "busy" | "filesWhileBusy" | "tooManyFiles" }
  | { kind: "queue"; text: string; replyTo: SubmitReply }
  | { kind: "send"; text: string; files: File[]; leftOut: File[]; replyTo: SubmitReply | null };

/** Idle: nothing streams and no phase stands, or the last send failed. */
export function isIdle(context: Pick<SubmitContext, "streaming" | "phase">): boolean {
  return !context.streaming && (context.phase === null || context.phase.stage === "send_failed");
}

/**
 * What a submit does, by the busy rules the session and unified views share:
 * while a turn streams only an awaited answer (or, unified, an answer in
 * another session) may go; a reply while the agent is busy otherwise waits
 * for the turn as a queued message; everything else goes with its files
 * checked.
 */
export function planSubmit(text: string, files: readonly File[], replyTo: SubmitReply | null, context: SubmitContext): SubmitPlan {
  if (text.trim() === "" && files.length === 0) return { kind: "refuse", reason: "empty" };
  if (context.streaming) {
    const elsewhere =
      replyTo?.sessionId !== undefined && context.busySessionId !== undefined && replyTo.sessionId !== context.busySessionId;
    if (!replyTo || !(replyTo.awaited || elsewhere)) return { kind: "refuse", reason: "busy" };
  } else if (replyTo && !replyTo.awaited && !isIdle(context)) {
    if (files.length > 0) return { kind: "refuse", reason: "filesWhileBusy" };
    return { kind: "queue", text, replyTo };
  }
  if (!context.checkFiles) return { kind: "send", text, files: [...files], leftOut: [], replyTo };
  const check = checkAttachments(files);
  if (!check.ok) return { kind: "refuse", reason: "tooManyFiles" };
  return { kind: "send", text, files: check.files, leftOut: check.leftOut, replyTo };
}
