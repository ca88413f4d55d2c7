// What the pane says about a message that was approved and waits to be sent.

export type SendState = "pending" | "sent" | "cancelled" | "unknown";

export function sendStateOf(reply: unknown): SendState {
  const state = typeof reply === "object" && reply !== null ? (reply as { state?: unknown }).state : undefined;
  return state === "pending" || state === "sent" || state === "cancelled" ? state : "unknown";
}

export const SEND_STATE_TEXT: Record<SendState, string> = {
  pending: "approvals.send.pending",
  sent: "approvals.send.sent",
  cancelled: "approvals.draft.cancelled",
  unknown: "approvals.send.unknown",
};

/** The note a failed cancel leaves, by what went wrong. */
export function cancelFailureNote(status: number | undefined, timedOut: boolean): string {
  if (timedOut) return "approvals.send.cancelUnknown";
  if (status === 409) return "approvals.send.tooLate";
  if (status === 404) return "approvals.send.notPending";
  return "approvals.send.cancelUnknown";
}
