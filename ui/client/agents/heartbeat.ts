// The heartbeat that wakes an agent on a timer: its draft, the checks before a save and
// what is sent. The agent editor and the team agent settings share it.
import { isPlainObject } from "../kit/isPlainObject";
import { parseTimeOfDay } from "../kit/timeOfDay";
import { isTimeZone } from "../kit/timeZones";

export const HEARTBEAT_MIN_MINUTES = 15;
export const HEARTBEAT_MAX_MINUTES = 1440;
export const HEARTBEAT_STEP_MINUTES = 15;

export interface HeartbeatDraft {
  enabled: boolean;
  everyMinutes: number;
  quietOn: boolean;
  quietStart: string;
  quietEnd: string;
  timezone: string;
  prompt: string;
}

export interface HeartbeatBody {
  enabled: boolean;
  every_minutes: number;
  quiet_hours?: { start: string; end: string };
  timezone: string;
  prompt: string;
}

export const HEARTBEAT_DEFAULTS: HeartbeatDraft = {
  enabled: false,
  everyMinutes: 60,
  quietOn: false,
  quietStart: "22:00",
  quietEnd: "07:00",
  timezone: "UTC",
  prompt: "",
};

/**
 * Minutes between wake-ups held to 15–1,440 in steps of 15: a value between steps goes
 * to the nearest one, and anything that is not a number becomes 60.
 */
export function heartbeatMinutes(value: unknown): number {
  const number = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  if (typeof number !== "number" || !Number.isFinite(number)) return HEARTBEAT_DEFAULTS.everyMinutes;
  const stepped = Math.round(number / HEARTBEAT_STEP_MINUTES) * HEARTBEAT_STEP_MINUTES;
  return Math.min(HEARTBEAT_MAX_MINUTES, Math.max(HEARTBEAT_MIN_MINUTES, stepped));
}

/** The draft of a heartbeat from outside input; what is missing takes the defaults. */
export function heartbeatDraft(raw: unknown): HeartbeatDraft {
  if (!isPlainObject(raw)) return { ...HEARTBEAT_DEFAULTS };
  const quiet = isPlainObject(raw.quiet_hours) ? raw.quiet_hours : null;
  return {
    enabled: raw.enabled === true,
    everyMinutes: raw.every_minutes === undefined ? HEARTBEAT_DEFAULTS.everyMinutes : heartbeatMinutes(raw.every_minutes),
    quietOn: quiet !== null,
    quietStart: quiet && typeof quiet.start === "string" ? quiet.start : HEARTBEAT_DEFAULTS.quietStart,
    quietEnd: quiet && typeof quiet.end === "string" ? quiet.end : HEARTBEAT_DEFAULTS.quietEnd,
    timezone: typeof raw.timezone === "string" && raw.timezone !== "" ? raw.timezone : HEARTBEAT_DEFAULTS.timezone,
    prompt: typeof raw.prompt === "string" ? raw.prompt : "",
  };
}

/** Why the heartbeat cannot be saved: off hours turned on without both a valid start and end. */
export function heartbeatProblem(draft: HeartbeatDraft): "quietHours" | null {
  if (!draft.enabled || !draft.quietOn) return null;
  const valid = (time: string) => parseTimeOfDay(time.trim()) !== null;
  return valid(draft.quietStart) && valid(draft.quietEnd) ? null : "quietHours";
}

/** The zone will be saved as UTC because the browser does not know it (the save still goes ahead). */
export function heartbeatZoneUnknown(draft: HeartbeatDraft): boolean {
  const zone = draft.timezone.trim();
  return zone !== "" && !isTimeZone(zone);
}

/** What is sent: off hours only when they are on, the zone trimmed ("UTC" when empty), the prompt trimmed. */
export function heartbeatBody(draft: HeartbeatDraft): HeartbeatBody {
  const body: HeartbeatBody = {
    enabled: draft.enabled,
    every_minutes: heartbeatMinutes(draft.everyMinutes),
    timezone: draft.timezone.trim() || "UTC",
    prompt: draft.prompt.trim(),
  };
  if (draft.quietOn) body.quiet_hours = { start: draft.quietStart.trim(), end: draft.quietEnd.trim() };
  return body;
}

/** After a save, the answer's interval, zone and whether off hours are set replace the draft's. */
export function heartbeatAfterSave(draft: HeartbeatDraft, answer: unknown): HeartbeatDraft {
  if (!isPlainObject(answer)) return draft;
  const next = { ...draft };
  if (answer.every_minutes !== undefined) next.everyMinutes = heartbeatMinutes(answer.every_minutes);
  if (typeof answer.timezone === "string" && answer.timezone !== "") next.timezone = answer.timezone;
  if ("quiet_hours" in answer) next.quietOn = isPlainObject(answer.quiet_hours);
  return next;
}
