import type { TranslateFunction } from "../i18n/types";
import type { WorkItem } from "./types";

/** Seconds as the work list shows them: "45s" under a minute, else "3m 7s". */
export function workElapsed(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  return whole < 60 ? `${whole}s` : `${Math.floor(whole / 60)}m ${whole % 60}s`;
}

export interface WorkLine {
  who: string;
  task: string;
  what: string;
  elapsed: string;
  /** The toggle's text and the recent tools it shows, or null with no steps. */
  steps: { label: string; tools: string } | null;
}

/** One row of the work list at a moment: the item's own time plus the seconds since it arrived. */
export function workItemLine(item: WorkItem, now: number, t: TranslateFunction): WorkLine {
  let what: string;
  if (item.state === "reporting") what = t("conversation.work.writingUp");
  else if (item.tool) what = item.tool;
  else if (typeof item.turn === "number" && item.turn >= 2) what = t("conversation.work.turn", { turn: item.turn });
  else what = t("conversation.work.working");
  const seconds = (item.elapsed_s ?? 0) + Math.max(0, Math.floor((now - item.receivedAt) / 1000));
  const count = item.tool_count ?? 0;
  return {
    who: item.assignee_name ?? "",
    task: item.task ?? "",
    what,
    elapsed: workElapsed(seconds),
    steps: count > 0 ? { label: t("conversation.work.steps", { count }), tools: (item.tools ?? []).join(" · ") } : null,
  };
}
