import type { Language, TranslateFunction } from "../i18n/types";
import type { ActivityCall } from "./records";

const STATE_WORDS: Record<string, string> = {
  started: "connect.log.started",
  ok: "connect.log.ok",
  error: "connect.log.failed",
  failed: "connect.log.failed",
  unknown: "connect.log.unknown",
  refused: "connect.log.refused",
  awaiting_approval: "connect.log.waiting",
  rejected: "connect.log.rejected",
  expired: "connect.log.expired",
};

const DETAIL_WORDS: Record<string, string> = {
  never: "connect.log.never",
  not_granted: "connect.log.notGranted",
  off: "connect.log.off",
  paused: "connect.log.paused",
  surface: "connect.log.surface",
  recheck: "connect.log.recheck",
  capped: "connect.log.capped",
  unknown: "connect.log.unknownTool",
  "permissions unavailable": "connect.log.permissions",
};

const APPROVAL_WORDS: Record<string, string> = {
  approved: "connect.log.approved",
  rejected: "connect.log.declined",
  timed_out: "connect.log.timeout",
  expired: "connect.log.elapsed",
  in_flight: "connect.log.inFlight",
  applied: "connect.log.applied",
  stale: "connect.log.stale",
  withdrawn: "connect.log.withdrawn",
};

const has = (table: Record<string, string>, key: string | null): key is string =>
  key !== null && Object.prototype.hasOwnProperty.call(table, key);

/** What happened to one call, in words: the state, a refusal's reason, or where its approval stands. */
export function callOutcome(call: ActivityCall, agent: string, language: Language, t: TranslateFunction): string {
  const state = has(STATE_WORDS, call.state) ? t(STATE_WORDS[call.state]!) : call.state;
  if (call.state === "refused" && has(DETAIL_WORDS, call.detail)) {
    return `${state} · ${t(DETAIL_WORDS[call.detail]!, { agent })}`;
  }
  const approval = call.approval_status;
  if (call.state === "awaiting_approval" && approval !== null && approval !== "pending") {
    if (approval === "failed") return t("connect.log.approvalFailed");
    const word = has(APPROVAL_WORDS, approval) ? t(APPROVAL_WORDS[approval]!) : t("connect.log.approvalOther", { status: approval });
    // The English words read as one phrase after the state; the Spanish ones stand alone.
    return language === "en" ? `${state} · ${word}` : word;
  }
  return state;
}
