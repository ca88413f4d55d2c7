import {
  followedOf,
  unifiedKey,
  sessionKey,
  viewKey,
  type EdgeSessionFact,
  type OpenTarget,
  type ShellView,
  type VoiceTo,
} from "./conversations";

// Keeps the shell and the agent on the same conversation without the two chasing each
// other: whatever the user opens is opened for the agent, whatever the agent moves to is
// opened in the shell, and the agent's echoes of the shell's own request are swallowed
// for at most five seconds.

export const ECHO_GUARD_MS = 5000;

export interface FollowerState {
  following: string | null;
  shownKey: string | null;
  pending: string | null;
  pendingAt: number;
  landingDecided: boolean;
  landing: OpenTarget | undefined;
  voiceTo: VoiceTo | null;
  edgeSession: EdgeSessionFact | null;
}

export const initialFollower: FollowerState = {
  following: null,
  shownKey: null,
  pending: null,
  pendingAt: 0,
  landingDecided: false,
  landing: undefined,
  voiceTo: null,
  edgeSession: null,
};

/** A "session.connected" event: the new state, and where the shell should go, if anywhere. */
export function followerOnConnected(
  state: FollowerState,
  event: unknown,
  now: number,
  ready: boolean,
): { state: FollowerState; open: OpenTarget | null } {
  const followed = followedOf(event);
  if (!followed) return { state, open: null };
  const previous = state.following;
  let next: FollowerState = {
    ...state,
    following: followed.key,
    voiceTo: followed.voiceTo,
    edgeSession: followed.edgeSession,
  };
  if (ready && !next.landingDecided) next = { ...next, landing: followed.target, landingDecided: true };
  if (next.pending !== null && now - next.pendingAt > ECHO_GUARD_MS) next = { ...next, pending: null };
  if (next.pending !== null) {
    // The echo of the shell's own request; the one for the wanted conversation ends it.
    if (next.following === next.pending) next = { ...next, pending: null };
    return { state: next, open: null };
  }
  const moved = next.following !== previous && next.following !== next.shownKey;
  return { state: next, open: moved ? followed.target : null };
}

/** The conversation the agent follows when the shell became ready: it is also the landing. */
export function followerOnReady(state: FollowerState, session: unknown): FollowerState {
  const followed = followedOf(session);
  if (!followed) return state;
  return {
    ...state,
    following: followed.key,
    voiceTo: followed.voiceTo,
    edgeSession: followed.edgeSession,
    landingDecided: true,
    landing: followed.target,
  };
}

export type OpenParams = { agent_id: string } | { session_id: string };

/** The shell shows a view: the new state, and the "conversation.open" to send, if any. */
export function followerOnShown(
  state: FollowerState,
  view: ShellView,
  now: number,
): { state: FollowerState; open: { wanted: string; params: OpenParams } | null } {
  const shown = { ...state, shownKey: viewKey(view) };
  let wanted: string;
  let params: OpenParams;
  if (view.kind === "unified") {
    wanted = unifiedKey(view.agentId);
    params = { agent_id: view.agentId };
  } else if (view.kind === "dm") {
    wanted = sessionKey(view.sessionId);
    params = { session_id: view.sessionId };
  } else {
    return { state: shown, open: null };
  }
  if ((shown.pending === null && wanted === shown.following) || shown.pending === wanted) return { state: shown, open: null };
  return { state: { ...shown, pending: wanted, pendingAt: now }, open: { wanted, params } };
}

/** A "conversation.open" the agent refused: the guard for it ends, unless another began. */
export function followerOnOpenFailed(state: FollowerState, wanted: string): FollowerState {
  return state.pending === wanted ? { ...state, pending: null } : state;
}
