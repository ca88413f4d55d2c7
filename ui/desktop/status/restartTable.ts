import { isPlainObject } from "../../client/kit/isPlainObject";
import type { AgentStatus } from "./desktopStatusContext";

// The restart coordinator's decisions, free of React and of the clock: the hook feeds it
// what happened and the time, and runs the restarts it asks for.

export const WAITING_POLL_MS = 3_000;
export const RECENT_KEYS_MS = 3_000;
export const APPLYING_LIMIT_MS = 60_000;

export type RestartState =
  | { kind: "idle" }
  | { kind: "applying" }
  | { kind: "waiting"; busy: string[] }
  | { kind: "failed"; message: string };

export interface RestartModel {
  state: RestartState;
  requested: boolean;
  /** The keys the last request named, which count as pending before the agent lists them. */
  recent: { keys: string[]; at: number } | null;
  connected: boolean | null;
  status: AgentStatus | null;
}

export type RestartInput =
  | { type: "view"; connected: boolean | null; status: AgentStatus | null }
  | { type: "request"; keys: string[] }
  | { type: "applyNow" }
  /** The answer to the restart command; `fallback` is the text for a refusal without one. */
  | { type: "restarted"; reply: unknown; fallback: string }
  | { type: "polled"; reply: unknown }
  | { type: "applyingExpired"; message: string }
  /** The recent keys' window closed: decide again without them. */
  | { type: "tick" };

export interface RestartEffect {
  type: "restart";
  interrupt: boolean;
}

export const RESTART_IDLE: RestartModel = { state: { kind: "idle" }, requested: false, recent: null, connected: null, status: null };

function strings(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : [];
}

export function pendingKeys(model: RestartModel, now: number): string[] {
  const pending = new Set(strings(model.status?.restart_pending));
  if (model.recent && now - model.recent.at < RECENT_KEYS_MS) for (const key of model.recent.keys) pending.add(key);
  return [...pending];
}

type Step = [RestartModel, RestartEffect[]];

function apply(model: RestartModel, interrupt: boolean): Step {
  return [{ ...model, state: { kind: "applying" } }, [{ type: "restart", interrupt }]];
}

/** What follows from the view whenever nothing is in flight. */
function decide(model: RestartModel, now: number): Step {
  const { state } = model;
  if (state.kind === "applying" || state.kind === "waiting") return [model, []];
  let next = model;
  if (state.kind === "failed" && model.connected === true && strings(model.status?.restart_pending).length === 0) {
    next = { ...next, state: { kind: "idle" } };
  }
  if (!next.requested || next.connected !== true || next.status === null) return [next, []];
  if (pendingKeys(next, now).length === 0) return [{ ...next, requested: false, state: { kind: "idle" } }, []];
  const busy = strings(next.status.busy);
  if (busy.length === 0) return apply(next, false);
  return [{ ...next, state: { kind: "waiting", busy } }, []];
}

export function restartStep(model: RestartModel, input: RestartInput, now: number): Step {
  switch (input.type) {
    case "view": {
      const cameBack = model.connected !== true && input.connected === true;
      let next: RestartModel = { ...model, connected: input.connected, status: input.status };
      // A link that comes back while a restart is applying is the restarted agent.
      if (cameBack && model.state.kind === "applying") next = { ...next, state: { kind: "idle" } };
      return decide(next, now);
    }
    case "request":
      return decide({ ...model, recent: { keys: input.keys, at: now }, requested: true }, now);
    case "applyNow":
      return apply(model, true);
    case "restarted": {
      if (model.state.kind !== "applying") return [model, []];
      const reply = isPlainObject(input.reply) ? input.reply : {};
      if (Array.isArray(reply.busy)) return [{ ...model, state: { kind: "waiting", busy: strings(reply.busy) } }, []];
      const next: RestartModel = { ...model, requested: false, recent: null };
      if (reply.ok === false) {
        const message = typeof reply.error === "string" && reply.error !== "" ? reply.error : input.fallback;
        return [{ ...next, state: { kind: "failed", message } }, []];
      }
      // Success: the restart is under way; the reconnection ends it.
      return [next, []];
    }
    case "polled": {
      if (model.state.kind !== "waiting" || !isPlainObject(input.reply) || input.reply.ok === false) return [model, []];
      if (strings(input.reply.restart_pending).length === 0) {
        return [{ ...model, requested: false, state: { kind: "idle" } }, []];
      }
      const busy = strings(input.reply.busy);
      if (busy.length === 0) return apply(model, false);
      // Still busy: follow the agent's current list, so the line names what holds it now.
      return [{ ...model, state: { kind: "waiting", busy } }, []];
    }
    case "applyingExpired":
      if (model.state.kind !== "applying") return [model, []];
      // A restart that never came back is not tried again on its own.
      return [{ ...model, requested: false, recent: null, state: { kind: "failed", message: input.message } }, []];
    case "tick":
      return decide(model, now);
  }
}
