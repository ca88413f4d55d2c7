// What one approval on screen does with each thing that happens to it. Pure:
// the hook runs the effects (the read, the decision, the timers, the inbox) and
// feeds their results back as events. Nothing here ever sends a decision on its
// own: after a drop, a time-out or an unclear answer it reads the status, and
// only the user may repeat the same decision.
import { readMatches, recordFromInboxItem, recordFromReply } from "./approvalRecord";
import type { ApprovalChoice, ApprovalEntry, ApprovalInboxItem, ApprovalPhase, ApprovalRecord } from "./types";

/** Why a read or a decision did not come back with an answer. */
export type TrackerFailure =
  | { kind: "sessionChanged" }
  | { kind: "http"; status: number; detail?: string }
  | { kind: "network" }
  | { kind: "timeout" };

export type ReadOrigin = "user" | "auto";

export type TrackerEvent =
  | { type: "shown" }
  | { type: "check"; by: ReadOrigin }
  | { type: "online" }
  | { type: "reconnected" }
  | { type: "offline" }
  | { type: "readUnauthorized"; read: number; from: ApprovalPhase | undefined }
  | { type: "readReply"; read: number; by: ReadOrigin; reply: unknown }
  | { type: "readFailed"; read: number; failure: TrackerFailure }
  | { type: "settle"; choice: ApprovalChoice }
  | { type: "retry" }
  | { type: "settleReply"; decision: number; choice: ApprovalChoice; reply: unknown }
  | { type: "settleFailed"; decision: number; choice: ApprovalChoice; failure: TrackerFailure }
  | { type: "settleTimedOut"; attempt: number }
  | { type: "dismiss" };

export type TrackerEffect =
  | { type: "read"; read: number; by: ReadOrigin; from: ApprovalPhase | undefined }
  | { type: "post"; choice: ApprovalChoice; decision: number; attempt: number }
  /** Ask the shell's inbox to load again. */
  | { type: "reload" }
  /** Ask the shell's inbox to filter what it has again, without loading. */
  | { type: "refilter" };

export interface TrackerContext {
  id: string;
  /** The tracker's approval is the one on screen now. */
  onScreen: boolean;
  online: boolean;
  /** An approvals service is present. */
  canRead: boolean;
  paneMode: boolean;
  scope?: string;
  item?: ApprovalInboxItem;
  /** A token not used before, for a new read, decision or attempt. */
  token: number;
}

export interface TrackerStep {
  entry: ApprovalEntry | undefined;
  effects: TrackerEffect[];
}

/** Phases that a reconnection, coming back online or showing the approval again reads anew. */
const REREAD: ReadonlySet<ApprovalPhase | undefined> = new Set(["offline", "unknown", "waiting", "unavailable", "recorded"]);
const NO_READ: ReadonlySet<ApprovalPhase | undefined> = new Set(["checking", "sending", "done", "failed"]);
const ASKS_RELOAD: ReadonlySet<ApprovalPhase | undefined> = new Set(["done", "failed", "recorded", "denied"]);

const unchanged = (entry: ApprovalEntry | undefined): TrackerStep => ({ entry, effects: [] });

/** The record the entry shows: the last one known, else the inbox item's. */
export function cardOf(entry: ApprovalEntry | undefined, item: ApprovalInboxItem | undefined): ApprovalRecord | undefined {
  if (entry?.card !== undefined) return entry.card;
  const source = entry?.item ?? item;
  return source === undefined ? undefined : recordFromInboxItem(source);
}

function redact(entry: ApprovalEntry | undefined, phase: ApprovalPhase, context: TrackerContext): TrackerStep {
  const before = entry ?? {};
  const card = cardOf(entry, context.item);
  const inline = before.inline ?? (context.paneMode ? undefined : true);
  const next: ApprovalEntry = {
    phase,
    redacted: true,
    inline,
    originSession: before.originSession ?? card?.session_id,
    scope: before.inline === true ? before.scope : context.scope,
    blocked: before.choice !== undefined || before.recorded === true || before.blocked === true,
    card,
    item: before.item ?? context.item,
    read: before.read,
    recorded: before.recorded,
    dismissed: before.dismissed,
  };
  if (phase !== "denied" && before.choice !== undefined) {
    next.choice = before.choice;
    next.decision = before.decision;
  }
  const firstDenial = phase === "denied" && !(before.redacted === true && before.phase === "denied");
  return { entry: next, effects: [{ type: firstDenial ? "reload" : "refilter" }] };
}

/** Going offline: what was in flight can no longer be known. */
function markOffline(entry: ApprovalEntry | undefined): TrackerStep {
  if (entry?.redacted === true && entry.phase === "checking") return unchanged({ ...entry, phase: "unavailable" });
  const phase = entry?.phase;
  if (entry === undefined || phase === undefined || phase === "ready" || phase === "checking" || phase === "sending") {
    return unchanged({ ...entry, phase: entry?.choice !== undefined ? "unknown" : "offline" });
  }
  return unchanged(entry);
}

/**
 * Starts a status read. `lost` is for an entry left "checking" by a read whose
 * answer came after its approval had left the screen: nobody is waiting for
 * that answer any more, so showing the approval again starts a new read.
 */
function read(entry: ApprovalEntry | undefined, by: ReadOrigin, context: TrackerContext, lost = false): TrackerStep {
  if (!context.onScreen || !context.canRead) return unchanged(entry);
  if (NO_READ.has(entry?.phase) && !(lost && entry?.phase === "checking")) return unchanged(entry);
  if (!context.online) return markOffline(entry);
  const next: ApprovalEntry = { ...entry, phase: "checking", read: context.token };
  if (entry?.card === undefined) next.card = cardOf(entry, context.item);
  if (entry?.item === undefined && context.item !== undefined) next.item = context.item;
  if (by === "user" && !context.paneMode) {
    next.inline = true;
    next.scope = context.scope;
  }
  return { entry: next, effects: [{ type: "read", read: context.token, by, from: entry?.phase }] };
}

function readReply(entry: ApprovalEntry | undefined, read: number, by: ReadOrigin, reply: unknown, context: TrackerContext): TrackerStep {
  if (entry === undefined || entry.read !== read || entry.phase !== "checking") return unchanged(entry);
  const record = recordFromReply(reply);
  if (record === null || !readMatches(context.id, entry, record)) {
    if (entry.redacted === true) return redact(entry, "denied", context);
    return unchanged({ ...entry, phase: "unavailable" });
  }
  const lifted = entry.redacted === true;
  let next: ApprovalEntry;
  if (record.status === "pending") {
    next = {
      ...entry,
      card: record,
      redacted: false,
      reviewed: by === "user" || lifted || entry.reviewed === true,
      phase: entry.choice !== undefined || entry.blocked === true ? "waiting" : "ready",
    };
  } else if (record.status === "approved") {
    next = { ...entry, card: record, redacted: false, recorded: true, phase: "recorded" };
  } else {
    next = { ...entry, card: record, redacted: false, phase: "done", detail: undefined };
  }
  const reload = lifted || ASKS_RELOAD.has(next.phase);
  return { entry: next, effects: reload ? [{ type: "reload" }] : [] };
}

function readFailed(entry: ApprovalEntry | undefined, read: number, failure: TrackerFailure, context: TrackerContext): TrackerStep {
  if (entry === undefined || entry.read !== read || entry.phase !== "checking") return unchanged(entry);
  if (failure.kind === "sessionChanged") return redact(entry, "unavailable", context);
  if (failure.kind === "http" && (failure.status === 401 || failure.status === 403 || failure.status === 404)) {
    return redact(entry, "denied", context);
  }
  if (entry.redacted === true) return redact(entry, "unavailable", context);
  return unchanged({ ...entry, phase: "unavailable" });
}

function settle(entry: ApprovalEntry | undefined, choice: ApprovalChoice, retry: boolean, context: TrackerContext): TrackerStep {
  if (!context.online || !context.onScreen) return unchanged(entry);
  const card = cardOf(entry, context.item);
  if (card === undefined || card.id !== context.id || card.status !== "pending") return unchanged(entry);
  if (retry) {
    if (entry?.phase !== "waiting" || entry.choice !== choice) return unchanged(entry);
  } else if (entry !== undefined && entry.phase !== undefined && entry.phase !== "ready") {
    return unchanged(entry);
  } else if (entry?.choice !== undefined || entry?.blocked === true || entry?.recorded === true || entry?.redacted === true) {
    return unchanged(entry);
  }
  const decision = retry && entry?.decision !== undefined ? entry.decision : context.token;
  const next: ApprovalEntry = {
    ...entry,
    phase: "sending",
    choice,
    decision,
    attempt: context.token,
    card,
    item: entry?.item ?? context.item,
    originSession: entry?.originSession ?? card.session_id,
    inline: entry?.inline ?? (context.paneMode ? undefined : true),
    scope: entry?.inline === true ? entry.scope : (entry?.scope ?? context.scope),
    detail: undefined,
  };
  return { entry: next, effects: [{ type: "post", choice, decision, attempt: context.token }] };
}

/** Whether an answer to a decision may still change the entry. */
function stillThisDecision(entry: ApprovalEntry | undefined, decision: number, choice: ApprovalChoice): entry is ApprovalEntry {
  return (
    entry !== undefined &&
    entry.decision === decision &&
    entry.choice === choice &&
    entry.redacted !== true &&
    entry.phase !== "done" &&
    entry.phase !== "failed"
  );
}

function settleReply(entry: ApprovalEntry | undefined, decision: number, choice: ApprovalChoice, reply: unknown): TrackerStep {
  if (!stillThisDecision(entry, decision, choice)) return unchanged(entry);
  const settled = typeof reply === "object" && reply !== null ? (reply as { settled?: unknown }).settled : undefined;
  if (settled !== (choice === "approve" ? "approved" : "rejected")) return unchanged({ ...entry, phase: "unknown" });
  const card = entry.card === undefined ? undefined : { ...entry.card, status: choice === "approve" ? "applied" : "rejected" };
  return { entry: { ...entry, card, phase: "done", detail: undefined }, effects: [{ type: "reload" }] };
}

function settleFailed(
  entry: ApprovalEntry | undefined,
  decision: number,
  choice: ApprovalChoice,
  failure: TrackerFailure,
  context: TrackerContext,
): TrackerStep {
  if (!stillThisDecision(entry, decision, choice)) return unchanged(entry);
  const status = failure.kind === "http" ? failure.status : undefined;
  const detail = failure.kind === "http" && failure.status !== 502 ? failure.detail : undefined;
  if (status === 422 && choice === "approve") {
    return { entry: { ...entry, phase: "failed", detail }, effects: [{ type: "reload" }] };
  }
  if (status === 401) {
    const redacted = redact(entry, "unavailable", context);
    if (!context.online) return redacted;
    const again = read(redacted.entry, "auto", context);
    return { entry: again.entry, effects: [...redacted.effects, ...again.effects] };
  }
  if (status === 403 || status === 404) {
    const wasRetry = entry.attempt !== entry.decision;
    const redacted = redact(entry, "denied", context);
    const blocked = wasRetry || entry.blocked === true || entry.recorded === true;
    return { entry: { ...redacted.entry, blocked }, effects: redacted.effects };
  }
  if (status === 409) {
    const unknown: ApprovalEntry = { ...entry, phase: "unknown", detail };
    const again = read(unknown, "auto", context);
    return again;
  }
  return unchanged({ ...entry, phase: "unknown" });
}

/** One step of the approval's tracker: the entry after the event, and what the hook must do. */
export function advanceApproval(
  entry: ApprovalEntry | undefined,
  event: TrackerEvent,
  context: TrackerContext,
): TrackerStep {
  switch (event.type) {
    case "shown":
      if (entry?.dismissed === true) return unchanged(entry);
      if (entry?.phase === "checking") return read(entry, "auto", context, true);
      if (REREAD.has(entry?.phase)) return read(entry, "auto", context);
      if (context.paneMode && (entry === undefined || entry.phase === undefined || entry.phase === "ready")) {
        return read(entry, "auto", context);
      }
      return unchanged(entry);
    case "online":
    case "reconnected":
      if (entry?.dismissed === true || !REREAD.has(entry?.phase)) return unchanged(entry);
      return read(entry, "auto", context);
    case "offline":
      return markOffline(entry);
    case "check":
      return read(entry, event.by, context);
    case "readUnauthorized": {
      if (entry === undefined || entry.read !== event.read || entry.phase !== "checking") return unchanged(entry);
      const fellBack = event.from === "unknown" || event.from === "offline" || event.from === "unavailable";
      return redact(entry, fellBack ? "unavailable" : "checking", context);
    }
    case "readReply":
      return readReply(entry, event.read, event.by, event.reply, context);
    case "readFailed":
      return readFailed(entry, event.read, event.failure, context);
    case "settle":
      return settle(entry, event.choice, false, context);
    case "retry":
      return entry?.choice === undefined ? unchanged(entry) : settle(entry, entry.choice, true, context);
    case "settleReply":
      return settleReply(entry, event.decision, event.choice, event.reply);
    case "settleFailed":
      return settleFailed(entry, event.decision, event.choice, event.failure, context);
    case "settleTimedOut":
      if (entry?.phase !== "sending" || entry.attempt !== event.attempt) return unchanged(entry);
      return unchanged({ ...entry, phase: "unknown" });
    case "dismiss":
      return unchanged({ ...entry, dismissed: true });
  }
}
