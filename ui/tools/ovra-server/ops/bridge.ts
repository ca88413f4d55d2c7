// What the realtime socket tells the live view: which agents are at work on what, the
// recent ticker and the queues. A socket that sends "bridge_subscribe" gets the whole
// picture; the control surface (and the demo's own clock) change it and push the change.
import { HttpFailure, isPlainObject } from "../http";
import { besideData, type Store } from "../store";

type Fields = Record<string, unknown>;

interface BridgeState {
  crew: Map<string, Fields>;
  ticker: Fields[];
  queue: Fields[];
  tick: number;
}

const TICKER_KEPT = 40;
const seconds = () => Math.floor(Date.now() / 1000);

function demoBridge(now = seconds()): BridgeState {
  const crew: Fields[] = [
    {
      session_id: "session-build",
      agent_id: "agent-forge",
      state: "tool",
      tool_name: "run_tests",
      last_active: now - 4,
      state_started_at: now - 95,
      turn_count: 6,
      kind: "dm",
      title: "Fix the failing build",
      self_started: false,
    },
    {
      session_id: "work-survey",
      agent_id: "agent-scout",
      state: "thinking",
      last_active: now - 2,
      state_started_at: now - 40,
      turn_count: 2,
      kind: "work",
      title: "Survey the launch venues",
      delegated_by: "agent-ovra",
      origin_session_id: "session-trip",
      self_started: false,
    },
    {
      session_id: "thread-plan",
      agent_id: "agent-ovra",
      state: "speaking",
      last_active: now - 1,
      state_started_at: now - 12,
      turn_count: 3,
      kind: "thread",
      title: "Launch plan",
      channel_id: "channel-launch",
      self_started: false,
      trigger: "scheduled",
    },
  ];
  return {
    crew: new Map(crew.map((member) => [member.session_id as string, member])),
    ticker: [
      { ts: now - 60, kind: "thinking", session_id: "work-survey", title: "Survey the launch venues", detail: {} },
      { ts: now - 30, kind: "tool_start", session_id: "session-build", title: "Fix the failing build", detail: { tool_name: "run_tests" } },
      { ts: now - 12, kind: "thinking", session_id: "thread-plan", title: "Launch plan", detail: {} },
    ],
    queue: [
      { agent_id: "agent-scout", token: 1, kind: "delegation", title: "Compare the venue prices", from_agent_id: "agent-ovra", since: now - 300, session_id: "session-trip" },
      { agent_id: "agent-forge", token: 2, kind: "dm", title: "Release checklist", since: now - 90, session_id: "session-release" },
    ],
    tick: 0,
  };
}

// Kept beside the account's data, so a reset of the store starts it over too.
const states = besideData<BridgeState>(demoBridge);
function stateOf(store: Store): BridgeState {
  return states(store.data);
}

/** The payload of "bridge_snapshot": everything as it is now. */
export function bridgeSnapshot(store: Store): Fields {
  const state = stateOf(store);
  return { crew: [...state.crew.values()], ticker: state.ticker.slice(-TICKER_KEPT), queue: [...state.queue] };
}

/**
 * Applies a "bridge_event" or "bridge_queue" to what later snapshots say, and gives the
 * frame to push. Anything else is refused, so a test never pushes a frame the state
 * does not know about.
 */
export function applyBridge(store: Store, type: unknown, payload: unknown): { type: string; payload: Fields } {
  const state = stateOf(store);
  if (!isPlainObject(payload)) throw new HttpFailure(400, "payload must be an object");
  if (type === "bridge_event") {
    if (typeof payload.removed === "string") state.crew.delete(payload.removed);
    else if (isPlainObject(payload.member) && typeof payload.member.session_id === "string") state.crew.set(payload.member.session_id, payload.member);
    if (isPlainObject(payload.event)) state.ticker = [...state.ticker, payload.event].slice(-TICKER_KEPT);
    return { type, payload };
  }
  if (type === "bridge_queue") {
    if (typeof payload.agent_id !== "string" || !Array.isArray(payload.entries)) throw new HttpFailure(400, "bridge_queue needs agent_id and entries");
    const agent = payload.agent_id;
    state.queue = [...state.queue.filter((entry) => entry.agent_id !== agent), ...payload.entries.filter(isPlainObject).map((entry) => ({ ...entry, agent_id: agent }))];
    return { type, payload };
  }
  throw new HttpFailure(400, 'type is "bridge_event" or "bridge_queue"');
}

const DEMO_TOOLS = ["run_tests", "read_file", "search_code", "edit_file"];

/** One step of the demo's own clock: Forge moves on to its next tool, so the view is seen moving. */
export function demoBridgeStep(store: Store): { type: string; payload: Fields } {
  const state = stateOf(store);
  state.tick += 1;
  const now = seconds();
  const tool = DEMO_TOOLS[state.tick % DEMO_TOOLS.length]!;
  const member = { ...(state.crew.get("session-build") ?? demoBridge(now).crew.get("session-build")!), tool_name: tool, last_active: now, state_started_at: now };
  const others: Fields[] = [...state.crew.values()].filter((entry) => entry.session_id !== "session-build").map((entry) => ({ ...entry, last_active: now }));
  for (const entry of others) state.crew.set(entry.session_id as string, entry);
  return applyBridge(store, "bridge_event", { member, event: { ts: now, kind: "tool_start", session_id: "session-build", title: "Fix the failing build", detail: { tool_name: tool } } });
}
