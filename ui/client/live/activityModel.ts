// What the shell's socket says about the person's agents at work: one activity per
// session, the recent ticker and the queues. Everything here is pure, with the clock
// passed in (seconds since the epoch), so the rules test as tables.
import { isPlainObject } from "../kit/isPlainObject";

export interface Activity {
  session_id: string;
  agent_id: string;
  state: string;
  tool_name: string | null;
  flash: string | null;
  last_active: number;
  state_started_at: number;
  turn_count: number;
  kind: string;
  title: string | null;
  channel_id: string | null;
  delegated_by: string | null;
  origin_session_id: string | null;
  self_started: boolean;
  trigger: string | null;
}

export interface TickerEvent {
  ts: number;
  kind: string;
  session_id: string | null;
  title: string | null;
  detail: { tool_name: string | null; skill_name: string | null };
}

export interface WorkQueueEntry {
  agent_id: string;
  token: number;
  kind: string;
  title: string | null;
  channel_id: string | null;
  from_agent_id: string | null;
  since: number;
  session_id: string | null;
}

export interface ActivityModel {
  /** Keyed by session. */
  activities: ReadonlyMap<string, Activity>;
  ticker: readonly TickerEvent[];
  queue: readonly WorkQueueEntry[];
}

export const EMPTY_MODEL: ActivityModel = { activities: new Map(), ticker: [], queue: [] };

export const TICKER_KEPT = 40;
export const TICKER_SHOWN = 14;
export const MAP_SHIPS = 10;
const LIVE_STATES = new Set(["thinking", "tool", "speaking", "listening"]);
const LIVE_FOR_S = 600;
const JUST_FINISHED_FOR_S = 90;

const text = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);
const number = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);

/** An activity as the socket sent it, or null when it names no session or agent. */
export function readActivity(value: unknown): Activity | null {
  if (!isPlainObject(value)) return null;
  const session = text(value.session_id);
  const agent = text(value.agent_id);
  if (!session || !agent) return null;
  return {
    session_id: session,
    agent_id: agent,
    state: text(value.state) ?? "idle",
    tool_name: text(value.tool_name),
    flash: text(value.flash),
    last_active: number(value.last_active),
    state_started_at: number(value.state_started_at),
    turn_count: number(value.turn_count),
    kind: text(value.kind) ?? "dm",
    title: text(value.title),
    channel_id: text(value.channel_id),
    delegated_by: text(value.delegated_by),
    origin_session_id: text(value.origin_session_id),
    self_started: value.self_started === true,
    trigger: text(value.trigger),
  };
}

function readEvent(value: unknown): TickerEvent | null {
  if (!isPlainObject(value) || !text(value.kind)) return null;
  const detail = isPlainObject(value.detail) ? value.detail : {};
  return {
    ts: number(value.ts),
    kind: value.kind as string,
    session_id: text(value.session_id),
    title: text(value.title),
    detail: { tool_name: text(detail.tool_name), skill_name: text(detail.skill_name) },
  };
}

function readEntry(value: unknown): WorkQueueEntry | null {
  if (!isPlainObject(value) || !text(value.agent_id)) return null;
  return {
    agent_id: value.agent_id as string,
    token: number(value.token),
    kind: text(value.kind) ?? "work",
    title: text(value.title),
    channel_id: text(value.channel_id),
    from_agent_id: text(value.from_agent_id),
    since: number(value.since),
    session_id: text(value.session_id),
  };
}

const listOf = <T,>(value: unknown, read: (item: unknown) => T | null): T[] =>
  (Array.isArray(value) ? value : []).map(read).filter((item): item is T => item !== null);

const byToken = (a: WorkQueueEntry, b: WorkQueueEntry) => a.token - b.token;

/**
 * The model after one bridge message. A snapshot replaces everything it holds, so what an
 * earlier socket said never lingers beside what the new one says; other messages change
 * only their part. Messages of other types leave the model as it is.
 */
export function applyBridgeMessage(model: ActivityModel, type: string, payload: unknown): ActivityModel {
  const body = isPlainObject(payload) ? payload : {};
  switch (type) {
    case "bridge_snapshot": {
      const activities = new Map<string, Activity>();
      for (const activity of listOf(body.crew, readActivity)) activities.set(activity.session_id, activity);
      return { activities, ticker: listOf(body.ticker, readEvent).slice(-TICKER_KEPT), queue: listOf(body.queue, readEntry).sort(byToken) };
    }
    case "bridge_event": {
      let activities = model.activities;
      const removed = text(body.removed);
      const member = readActivity(body.member);
      if (removed) {
        activities = new Map(activities);
        (activities as Map<string, Activity>).delete(removed);
      } else if (member) {
        activities = new Map(activities).set(member.session_id, member);
      }
      const event = body.event === undefined || body.event === null ? null : readEvent(body.event);
      const ticker = event ? [...model.ticker, event].slice(-TICKER_KEPT) : model.ticker;
      return { ...model, activities, ticker };
    }
    case "bridge_queue": {
      const agent = text(body.agent_id);
      if (!agent) return model;
      const entries = listOf(body.entries, (entry) => readEntry(isPlainObject(entry) ? { ...entry, agent_id: agent } : entry));
      return { ...model, queue: [...model.queue.filter((entry) => entry.agent_id !== agent), ...entries].sort(byToken) };
    }
    default:
      return model;
  }
}

export const isLive = (activity: Activity, now: number) => LIVE_STATES.has(activity.state) && now - activity.last_active < LIVE_FOR_S;

export const isJustFinished = (activity: Activity, now: number) =>
  !isLive(activity, now) && activity.state === "idle" && activity.turn_count > 0 && now - activity.last_active < JUST_FINISHED_FOR_S;

const newestFirst = (a: Activity, b: Activity) => b.last_active - a.last_active;

/** What the map shows: the live activities, then the just finished ones, newest first in each. */
export function shownActivities(model: ActivityModel, now: number): Activity[] {
  const all = [...model.activities.values()];
  return [...all.filter((a) => isLive(a, now)).sort(newestFirst), ...all.filter((a) => isJustFinished(a, now)).sort(newestFirst)];
}

/** The agents with a live activity: the rail's working rings. */
export function workingAgents(model: ActivityModel, now: number): Set<string> {
  return new Set([...model.activities.values()].filter((a) => isLive(a, now)).map((a) => a.agent_id));
}

/**
 * Slots of the shown sessions: a session keeps its slot while it stays shown, a new one
 * takes the lowest free slot, so ships never jump when others come or go.
 */
export function assignSlots(previous: ReadonlyMap<string, number>, shown: readonly string[]): Map<string, number> {
  const slots = new Map<string, number>();
  const taken = new Set<number>();
  for (const id of shown) {
    const slot = previous.get(id);
    if (slot !== undefined) {
      slots.set(id, slot);
      taken.add(slot);
    }
  }
  for (const id of shown) {
    if (slots.has(id)) continue;
    let slot = 0;
    while (taken.has(slot)) slot += 1;
    slots.set(id, slot);
    taken.add(slot);
  }
  return slots;
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** Where slot n sits on the stage, in percent: a golden-angle spiral on two rings. */
export function slotPosition(slot: number): { x: number; y: number } {
  const angle = ((slot * 137.508 + 240) * Math.PI) / 180;
  const factor = slot % 2 === 0 ? 0.62 : 1;
  return { x: clamp(50 + Math.cos(angle) * 36 * factor, 18, 82), y: clamp(46 + Math.sin(angle) * 31 * factor, 20, 74) };
}

/** A running time: "1h 5m", "3m 07s", "42s". */
export function elapsedText(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  if (s >= 3600) return `${Math.floor(s / 3600)}h ${Math.floor((s % 3600) / 60)}m`;
  if (s >= 60) return `${Math.floor(s / 60)}m ${String(s % 60).padStart(2, "0")}s`;
  return `${s}s`;
}

/** How long work has waited: "42s", "12m", "2h 5m". */
export function waitText(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  if (s < 60) return `${s}s`;
  if (s < 3600) return `${Math.floor(s / 60)}m`;
  return `${Math.floor(s / 3600)}h ${Math.floor((s % 3600) / 60)}m`;
}
