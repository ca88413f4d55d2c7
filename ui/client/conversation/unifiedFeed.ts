import { text } from "./payload";
import type { Message, RoutingEntry } from "./types";

/** How many rows the unified feed reads, and how many sends it remembers. */
export const UNIFIED_FEED_ROWS = 120;
export const UNIFIED_SEND_LIMIT = 20;

/** The row a unified send answers, with where that row lives. */
export interface UnifiedReplyTarget {
  messageId: number;
  sessionId: string;
  sessionTitle: string;
  /** The agent asked for this answer: a routing "reply" may then stay where the answer belongs. */
  awaited: boolean;
}

interface UnifiedSend {
  seq: number;
  prompt: string;
  answering: UnifiedReplyTarget | null;
}

/** A routing decision the person may undo. */
export interface RoutingChip {
  decisionId: string;
  kind: string;
  sessionTitle: string;
  prompt: string;
  previousSessionId: string;
  corrected: boolean;
}

export interface UnifiedState {
  agentId: string;
  rows: readonly Message[];
  sends: Readonly<Record<string, UnifiedSend>>;
  sendCount: number;
  /** The send seq of the newest routing entry applied. */
  lastAppliedSend: number;
  /** The engine's routing entries up to this seq are applied. */
  routingSeq: number;
  decisions: ReadonlySet<string>;
  followed: string | null;
  chips: readonly RoutingChip[];
  refreshAsked: number;
  refreshApplied: number;
}

export type UnifiedEffect =
  | { type: "follow"; sessionId: string }
  | { type: "ignoreSession"; sessionId: string }
  | { type: "correctRouting"; decisionId: string; target: string }
  | { type: "sendAgain"; sessionId: string; prompt: string }
  | { type: "refreshFeed"; token: number };

export type UnifiedInput =
  | { type: "sent"; requestId: string; clientId: string; prompt: string; replyTo: UnifiedReplyTarget | null; now: number }
  | { type: "routings"; entries: readonly RoutingEntry[]; busySessionId: string | null }
  | { type: "refresh" }
  | { type: "feedLoaded"; token: number; rows: readonly Message[] }
  | { type: "refusedMove"; sessionId: string }
  /** The send did not go out, or the server refused it: its local row goes. */
  | { type: "sendFailed"; requestId: string }
  | { type: "undo"; decisionId: string };

export function initialUnifiedState(agentId: string): UnifiedState {
  return {
    agentId,
    rows: [],
    sends: {},
    sendCount: 0,
    lastAppliedSend: 0,
    routingSeq: 0,
    decisions: new Set(),
    followed: null,
    chips: [],
    refreshAsked: 0,
    refreshApplied: 0,
  };
}

/** The session a unified send goes to: the one followed, else the agent's unified address. */
export function unifiedSessionId(state: UnifiedState): string {
  return state.followed ?? `unified:${state.agentId}`;
}

function remember(sends: UnifiedState["sends"], requestId: string, send: UnifiedSend): UnifiedState["sends"] {
  const entries = [...Object.entries(sends), [requestId, send] as const];
  return Object.fromEntries(entries.slice(-UNIFIED_SEND_LIMIT));
}

/** The session of the nearest row before the request's own that has one. */
function previousSession(rows: readonly Message[], requestId: string | null): string {
  const at = rows.findIndex((row) => row.id === undefined && row.request_id === requestId);
  for (let index = (at < 0 ? rows.length : at) - 1; index >= 0; index -= 1) {
    const session = rows[index]!.session_id;
    if (session && session !== "pending") return session;
  }
  return "";
}

function applyEntry(state: UnifiedState, entry: RoutingEntry, busySessionId: string | null, effects: UnifiedEffect[]): UnifiedState {
  const decisionId = text(entry.chip, "decision_id");
  if (decisionId !== null && state.decisions.has(decisionId)) return state;
  const kind = text(entry.chip, "kind") ?? "";
  const sessionTitle = text(entry.chip, "session_title") ?? "";
  const send = entry.requestId === null ? undefined : state.sends[entry.requestId];
  let next: UnifiedState = state;
  if (decisionId !== null) next = { ...next, decisions: new Set(next.decisions).add(decisionId) };
  const previousSessionId = previousSession(next.rows, entry.requestId);
  next = {
    ...next,
    rows: next.rows.map((row) =>
      row.id === undefined && entry.requestId !== null && row.request_id === entry.requestId
        ? {
            ...row,
            session_id: entry.sessionId,
            session_title: sessionTitle,
            awaiting_route: false,
            metadata: { ...row.metadata, routing_decision_id: decisionId ?? undefined },
          }
        : row,
    ),
  };
  const older = send !== undefined && send.seq < next.lastAppliedSend;
  const stays = kind === "reply" && send?.answering?.awaited === true && busySessionId !== null && busySessionId !== entry.sessionId;
  if (older || stays) {
    if (entry.sessionId) effects.push({ type: "ignoreSession", sessionId: entry.sessionId });
  } else if (entry.sessionId && entry.sessionId !== next.followed) {
    next = { ...next, followed: entry.sessionId };
    effects.push({ type: "follow", sessionId: entry.sessionId });
  }
  if (send !== undefined && !older) next = { ...next, lastAppliedSend: send.seq };
  if (decisionId !== null && kind !== "continue") {
    next = {
      ...next,
      chips: [
        ...next.chips,
        { decisionId, kind, sessionTitle, prompt: send?.prompt ?? "", previousSessionId, corrected: false },
      ],
    };
  }
  return next;
}

/** Keeps the local rows no fetched user row has taken the place of, at the end. */
function mergeFeed(held: readonly Message[], fetched: readonly Message[]): Message[] {
  const fetchedUsers = fetched.filter((row) => row.role === "user");
  const local = held.filter(
    (row) =>
      row.id === undefined &&
      !fetchedUsers.some((stored) => (row.request_id && stored.request_id === row.request_id) || stored.content === row.content),
  );
  return [...fetched, ...local];
}

/** The unified conversation's own rules: its feed, its local rows and how routing moves the follow. */
export function unifiedReducer(state: UnifiedState, input: UnifiedInput): { state: UnifiedState; effects: UnifiedEffect[] } {
  const effects: UnifiedEffect[] = [];
  switch (input.type) {
    case "sent": {
      const seq = state.sendCount + 1;
      const target = input.replyTo;
      const row: Message = {
        client_id: input.clientId,
        request_id: input.requestId,
        role: "user",
        content: input.prompt,
        created_at: new Date(input.now).toISOString(),
        author_agent_id: null,
        session_id: target ? target.sessionId : "pending",
        awaiting_route: target === null,
      };
      if (target) row.session_title = target.sessionTitle;
      return {
        state: {
          ...state,
          sendCount: seq,
          sends: remember(state.sends, input.requestId, { seq, prompt: input.prompt, answering: target }),
          rows: [...state.rows, row],
        },
        effects,
      };
    }
    case "routings": {
      let next = state;
      for (const entry of input.entries) {
        if (entry.seq <= next.routingSeq) continue;
        next = { ...applyEntry(next, entry, input.busySessionId, effects), routingSeq: entry.seq };
      }
      return { state: next, effects };
    }
    case "refresh": {
      const token = state.refreshAsked + 1;
      effects.push({ type: "refreshFeed", token });
      return { state: { ...state, refreshAsked: token }, effects };
    }
    case "feedLoaded":
    {
      if (input.token <= state.refreshApplied) return { state, effects };
      const rows = mergeFeed(state.rows, input.rows);
      let followed = state.followed;
      // Until a routing decides, the conversation follows the session of the newest row.
      if (followed === null) {
        followed = newestSession(rows);
        if (followed !== null) effects.push({ type: "follow", sessionId: followed });
      }
      return { state: { ...state, refreshApplied: input.token, rows, followed }, effects };
    }
    case "sendFailed": {
      const rows = state.rows.filter((row) => row.id !== undefined || row.request_id !== input.requestId);
      if (rows.length === state.rows.length) return { state, effects };
      return { state: { ...state, rows }, effects };
    }
    case "refusedMove": {
      const followed = state.followed === input.sessionId ? null : state.followed;
      const token = state.refreshAsked + 1;
      effects.push({ type: "refreshFeed", token });
      return { state: { ...state, followed, refreshAsked: token }, effects };
    }
    case "undo": {
      const chip = state.chips.find((candidate) => candidate.decisionId === input.decisionId && !candidate.corrected);
      if (!chip) return { state, effects };
      effects.push({ type: "correctRouting", decisionId: chip.decisionId, target: chip.previousSessionId });
      if (chip.previousSessionId) effects.push({ type: "follow", sessionId: chip.previousSessionId });
      effects.push({ type: "sendAgain", sessionId: chip.previousSessionId || unifiedSessionId(state), prompt: chip.prompt });
      return {
        state: {
          ...state,
          followed: chip.previousSessionId || state.followed,
          chips: state.chips.map((candidate) => (candidate === chip ? { ...candidate, corrected: true } : candidate)),
        },
        effects,
      };
    }
  }
}

/** The session of the newest row: where the unified conversation starts following. */
export function newestSession(rows: readonly Message[]): string | null {
  for (let index = rows.length - 1; index >= 0; index -= 1) {
    const session = rows[index]!.session_id;
    if (session && session !== "pending") return session;
  }
  return null;
}
