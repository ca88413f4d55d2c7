import type { TranslateFunction } from "../i18n/types";
import type { StreamPhase } from "./types";

/** A phase is not shown at first: most are over before anyone could read them. */
export const PHASE_HIDDEN_MS = 400;
/** From here on the bar counts the seconds. */
export const PHASE_COUNT_FROM_MS = 3000;
/** After this long without visible output the bar says the connection may have dropped. */
export const PHASE_STALLED_MS = 90000;

const STAGE_KEYS: Readonly<Record<string, string>> = {
  preparing: "conversation.phase.preparing",
  routing: "conversation.phase.routing",
  recall: "conversation.phase.recall",
  recall_slow: "conversation.phase.recallSlow",
  thinking: "conversation.phase.thinking",
  busy_elsewhere: "conversation.phase.busyElsewhere",
  send_failed: "conversation.phase.sendFailed",
};

export interface PhaseBar {
  /** The catalog key of the label, or null when the phase's own detail is shown instead. */
  key: string | null;
  detail: string;
  stalled: boolean;
  /** Whole seconds since the phase began, once they are counted. */
  seconds: number | null;
}

/** What the busy line shows for a phase at a moment; null while it stays hidden. */
export function phaseBar(phase: StreamPhase | null, now: number): PhaseBar | null {
  if (!phase) return null;
  const elapsed = Math.max(0, now - phase.startedAt);
  const failed = phase.stage === "send_failed";
  const stalled = !failed && phase.stage !== "busy_elsewhere" && elapsed > PHASE_STALLED_MS;
  if (!failed && !stalled && elapsed < PHASE_HIDDEN_MS) return null;
  const seconds = !failed && elapsed >= PHASE_COUNT_FROM_MS ? Math.floor(elapsed / 1000) : null;
  if (stalled) return { key: "conversation.phase.stalled", detail: "", stalled, seconds };
  if (phase.detail) return { key: null, detail: phase.detail, stalled, seconds };
  return { key: STAGE_KEYS[phase.stage] ?? "conversation.phase.working", detail: "", stalled, seconds };
}

/** The busy line's text, e.g. "Thinking… · 12s". */
export function phaseBarText(bar: PhaseBar, t: TranslateFunction): string {
  const label = bar.key ? t(bar.key) : bar.detail;
  return bar.seconds === null ? label : `${label} · ${bar.seconds}s`;
}
