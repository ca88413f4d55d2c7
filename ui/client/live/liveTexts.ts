// The words the live view shows for an activity, a ticker event and a queued piece of work.
import type { TranslateFunction } from "../i18n/types";
import { isLive, waitText, type Activity, type ActivityModel, type TickerEvent, type WorkQueueEntry } from "./activityModel";

export interface Names {
  agent: (id: string | null | undefined) => string | null;
  channel: (id: string | null | undefined) => string | null;
}

/** What the agent is doing: its state, else how its last turn ended. */
export function statusText(activity: Activity, now: number, t: TranslateFunction): string {
  if (isLive(activity, now)) {
    if (activity.state === "tool") return activity.tool_name ?? t("mission.state.tool");
    return t(`mission.state.${activity.state}`);
  }
  return t(activity.flash === "error" ? "mission.state.failed" : "mission.state.finished");
}

/** Where the work happens: the work session, the channel thread or the direct conversation. */
export function whereText(activity: { kind: string; title: string | null; channel_id: string | null }, names: Names, t: TranslateFunction): string {
  if (activity.kind === "work") return activity.title ?? t("mission.workSession");
  if (activity.kind === "thread") {
    const channel = names.channel(activity.channel_id) ?? t("mission.channel");
    return activity.title ? `${channel} · ${activity.title}` : channel;
  }
  return activity.title ?? t("mission.directMessage");
}

/** The tag of work nobody handed over: started on its own, scheduled, or a check-in. */
export function tagText(activity: Activity, t: TranslateFunction): string | null {
  if (activity.origin_session_id && activity.delegated_by) return null;
  if (activity.self_started) return t("mission.tag.self");
  if (activity.trigger === "scheduled") return t("mission.tag.scheduled");
  if (activity.trigger === "heartbeat") return t("mission.tag.heartbeat");
  return null;
}

/** One line of the log. */
export function logLine(event: TickerEvent, model: ActivityModel, names: Names, t: TranslateFunction): string {
  const activity = event.session_id ? model.activities.get(event.session_id) : undefined;
  const who = names.agent(activity?.agent_id) ?? event.title ?? t("mission.agent");
  const tool = event.detail.tool_name ?? t("mission.log.tool");
  switch (event.kind) {
    case "thinking":
      return t("mission.log.started", { who });
    case "tool_start":
      return `${who} → ${tool}`;
    case "tool_done":
      return `${who} ✓ ${tool}`;
    case "skill_load_start":
      return t("mission.log.loadingSkill", { who });
    case "skill_load_done":
      return t("mission.log.loadedSkill", { who, skill: event.detail.skill_name ?? t("mission.log.skill") });
    case "complete":
      return t("mission.log.finished", { who });
    case "error":
      return t("mission.log.error", { who });
    default:
      return `${who} · ${event.kind}`;
  }
}

/** A queued piece of work, as its pod's title says it. */
export function podTitle(entry: WorkQueueEntry, now: number, names: Names, t: TranslateFunction): string {
  const title = entry.title ?? (entry.kind === "thread" && names.channel(entry.channel_id) ? `#${names.channel(entry.channel_id)}` : t(`mission.kind.${entry.kind}`));
  let from: string;
  if (entry.kind === "scheduled") from = t("mission.tag.scheduled");
  else if (entry.kind === "dm" || entry.kind === "thread") from = t("mission.org.fromYou");
  else if (entry.kind === "delegation" || entry.kind === "report")
    from = t("mission.org.from", { name: entry.from_agent_id ? (names.agent(entry.from_agent_id) ?? t("mission.anotherAgent")) : t("mission.org.youName") });
  else from = t(`mission.kind.${entry.kind}`).toLocaleLowerCase();
  return t("mission.org.podTitle", { title, from, time: waitText(now - entry.since) });
}
