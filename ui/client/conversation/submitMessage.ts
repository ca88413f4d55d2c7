import { attachmentNotice, checkAttachments } from "../kit/checkAttachments";
import type { TranslateFunction } from "../i18n/types";
import { planSubmit, type SubmitContext, type SubmitReply } from "./submitPlan";
import type { QueueWhen, ReplyTarget } from "./types";

/** The engine's side of a submit. */
export interface SubmitTarget {
  send: (text: string, options: { attachments: readonly File[]; replyTo: ReplyTarget | null }) => Promise<boolean>;
  queue: (text: string, when: QueueWhen, replyTo?: ReplyTarget | null) => void;
}

export type SubmitOutcome =
  /** Nothing went; the draft stays as it is. `notice` says why, when the person should know. */
  | { result: "refused"; notice: string | null }
  /** The reply waits for the running turn; the draft and its reply target are emptied. */
  | { result: "queued" }
  /** The message went (`sent`) or did not; the engine gives back what did not go. */
  | { result: "sent" | "failed"; notice: string | null };

/**
 * One submit of the session and unified views: the busy rules decide, the
 * files are checked, and the message goes. The caller empties the draft
 * before awaiting the result; a failure comes back through the engine's
 * restored text, so nothing is lost.
 */
export async function submitMessage(
  text: string,
  files: readonly File[],
  replyTo: SubmitReply | null,
  context: SubmitContext,
  target: SubmitTarget,
  t: TranslateFunction,
): Promise<SubmitOutcome> {
  const plan = planSubmit(text, files, replyTo, context);
  if (plan.kind === "refuse") {
    const notice = plan.reason === "tooManyFiles" ? attachmentNotice(checkAttachments(files), t) : null;
    return { result: "refused", notice };
  }
  const reply = plan.replyTo ? { messageId: plan.replyTo.messageId, excerpt: plan.replyTo.excerpt, preview: plan.replyTo.preview } : null;
  if (plan.kind === "queue") {
    target.queue(plan.text, "on_complete", reply);
    return { result: "queued" };
  }
  const notice = plan.leftOut.length > 0 ? attachmentNotice({ ok: true, files: plan.files, leftOut: plan.leftOut }, t) : null;
  const sent = await target.send(plan.text, { attachments: plan.files, replyTo: reply });
  return { result: sent ? "sent" : "failed", notice };
}
