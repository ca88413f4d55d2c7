// What the user is told about one approval, and which buttons it offers, from
// its entry alone. Keys only: the components translate them.
import { cardOf } from "./approvalTracker";
import type { ApprovalChoice, ApprovalEntry, ApprovalInboxItem, ApprovalPhase, ApprovalRecord } from "./types";

export interface TrackerViewContext {
  offline: boolean;
  paneMode: boolean;
  /** An approvals service is present, so the status can be read and decisions sent. */
  canRead: boolean;
  item?: ApprovalInboxItem;
}

export interface StatusLine {
  text: string;
  detail?: string;
  hint?: { key: string; choice?: ApprovalChoice };
  /** "Check status" when a reader exists; else the pointer to the inbox (null when none applies). */
  check: { disabled: boolean } | null;
  openInbox: boolean;
  retry: ApprovalChoice | null;
}

export interface TrackerView {
  phase: ApprovalPhase | undefined;
  offline: boolean;
  busy: boolean;
  finished: boolean;
  card: ApprovalRecord | undefined;
  /** "Reject" and "Approve" may be offered. */
  decidable: boolean;
  /** The one decision that may be repeated now, if any. */
  retryChoice: ApprovalChoice | null;
  status: StatusLine | null;
}

function phaseText(phase: ApprovalPhase): string {
  switch (phase) {
    case "checking":
      return "approvals.checking";
    case "ready":
      return "approvals.ready";
    case "sending":
      return "approvals.sending";
    case "offline":
      return "approvals.backOnline";
    case "unknown":
      return "approvals.unknown";
    case "waiting":
      return "approvals.waiting";
    case "unavailable":
      return "approvals.failedRead";
    case "denied":
      return "approvals.denied";
    case "recorded":
      return "approvals.recorded";
    case "done":
    case "failed":
      return "approvals.state.settled";
  }
}

export function trackerView(entry: ApprovalEntry | undefined, context: TrackerViewContext): TrackerView {
  const phase = entry?.phase ?? (context.offline ? "offline" : undefined);
  const finished = phase === "done" || phase === "failed";
  const recorded = entry?.recorded === true;
  const beforeFirstRead = context.paneMode && (entry === undefined || entry.phase === undefined);
  const busy = beforeFirstRead || recorded || context.offline || (phase !== undefined && phase !== "ready");
  const card = entry?.redacted === true ? undefined : cardOf(entry, context.item);
  const retry =
    !context.offline && context.canRead && phase === "waiting" && entry?.choice !== undefined && !recorded ? entry.choice : null;
  const decidable =
    card !== undefined &&
    card.status === "pending" &&
    context.canRead &&
    !finished &&
    entry?.choice === undefined &&
    entry?.blocked !== true &&
    !recorded;
  return {
    phase,
    offline: context.offline,
    busy,
    finished,
    card,
    decidable,
    retryChoice: retry,
    status: statusLine(entry, phase, finished, retry, context),
  };
}

function statusLine(
  entry: ApprovalEntry | undefined,
  phase: ApprovalPhase | undefined,
  finished: boolean,
  retry: ApprovalChoice | null,
  context: TrackerViewContext,
): StatusLine | null {
  if (phase === undefined || finished) return null;
  if (phase === "ready" && entry?.reviewed !== true) return null;
  const redacted = entry?.redacted === true;
  const recorded = entry?.recorded === true;
  const choice = entry?.choice;
  let text: string;
  if (redacted && phase !== "checking") text = "approvals.unavailable";
  else if (context.offline && phase !== "denied" && !recorded) text = choice !== undefined ? "approvals.lost" : "approvals.offline";
  else text = phaseText(phase);

  let hint: StatusLine["hint"];
  if (phase !== "sending" && phase !== "checking" && phase !== "ready" && !redacted) {
    if (retry !== null) hint = { key: "approvals.sameOnly" };
    else if (choice !== undefined && !recorded) hint = { key: "approvals.noReplay", choice };
    else if (recorded) hint = { key: "approvals.awaitingApplication" };
    else hint = { key: "approvals.checkHint" };
  }
  const quiet = phase === "checking" || phase === "sending";
  return {
    text,
    detail: entry?.detail,
    hint,
    check: context.canRead && !quiet ? { disabled: context.offline } : null,
    openInbox: !context.canRead && phase !== "denied",
    retry,
  };
}
