// The link step's states and what each answer of the server moves it to. The step owns
// one timer and runs what `next` says: ask for a code, read the status after `delay`, or
// stop.
import { errorCode, whatsappError, type Wording } from "./errors";

export const POLL_MS = 2500;
export const POLL_MAX_MS = 30_000;

export type FailureKind = "remove" | "gone" | "relink" | "retry";

export interface LinkState {
  phase: "starting" | "waiting" | "scanned" | "linked" | "expired" | "failed";
  qr: string | null;
  /** A code was drawn at some point in this attempt. */
  shown: boolean;
  failure: { wording: Wording; kind: FailureKind } | null;
  /** A status read failed; polling goes on behind a passing notice. */
  shaky: boolean;
  delay: number;
}

export type Next = "pair" | "poll" | "stop";

export interface Step {
  state: LinkState;
  next: Next;
}

export const startLink = (): LinkState => ({ phase: "starting", qr: null, shown: false, failure: null, shaky: false, delay: POLL_MS });

function kindOf(code: string): FailureKind {
  if (code === "banned" || code === "jid_already_paired") return "remove";
  if (code === "not_found") return "gone";
  if (code === "not_paired") return "relink";
  return "retry";
}

function fail(state: LinkState, wording: Wording, code: string): Step {
  return { state: { ...state, phase: "failed", failure: { wording, kind: kindOf(code) } }, next: "stop" };
}

const linked = (state: LinkState): Step => ({ state: { ...state, phase: "linked", shaky: false }, next: "stop" });

export function onPair(state: LinkState, answer: { status?: unknown; qr?: unknown }): Step {
  if (answer.status === "open") return linked(state);
  if (typeof answer.qr === "string" && answer.qr !== "") {
    return { state: { ...state, phase: "waiting", qr: answer.qr, shown: true, shaky: false, delay: POLL_MS }, next: "poll" };
  }
  return { state: { ...state, delay: POLL_MS }, next: "poll" };
}

export function onPairError(state: LinkState, error: unknown): Step {
  const code = errorCode(error);
  if (code === "already_paired") return linked(state);
  return fail(state, whatsappError(error), code);
}

export function onStatus(state: LinkState, answer: { status?: unknown }): Step {
  const settled = { ...state, shaky: false, delay: POLL_MS };
  switch (answer.status) {
    case "open":
      return linked(settled);
    case "closed":
    case "logged_out":
      return settled.shown
        ? { state: { ...settled, phase: "expired", qr: null }, next: "stop" }
        : fail(settled, { key: "whatsapp.reconnectFailed" }, "");
    case "banned":
      return fail(settled, { key: "whatsapp.error.banned" }, "banned");
    case "duplicate":
      return fail(settled, { key: "whatsapp.error.jid_already_paired" }, "jid_already_paired");
    case "qr":
      return { state: settled, next: "pair" };
    case "connecting":
      return { state: settled.shown ? { ...settled, phase: "scanned" } : settled, next: "poll" };
    default:
      return { state: settled, next: "poll" };
  }
}

export function onStatusError(state: LinkState, error: unknown): Step {
  const code = errorCode(error);
  if (code === "already_paired") return linked(state);
  if (code === "banned" || code === "jid_already_paired" || code === "not_found") return fail(state, whatsappError(error), code);
  // Anything else may pass: keep asking, each time a little later.
  return { state: { ...state, shaky: true, delay: Math.min(state.delay * 2, POLL_MAX_MS) }, next: "poll" };
}

export function isOver(state: LinkState): boolean {
  return state.phase === "linked" || state.phase === "expired" || state.phase === "failed";
}

/** Seconds since the epoch, or an ISO time, as milliseconds; null when unreadable. */
export function expiryMs(value: unknown): number | null {
  if (typeof value === "number" && Number.isFinite(value)) return value * 1000;
  if (typeof value === "string" && value.trim() !== "") {
    const seconds = Number(value);
    if (Number.isFinite(seconds)) return seconds * 1000;
    const parsed = Date.parse(value);
    return Number.isNaN(parsed) ? null : parsed;
  }
  return null;
}
