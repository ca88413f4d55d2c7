import { isPlainObject } from "../client/kit/isPlainObject";

// The desktop layer's one road to the native side. Everything else in ui/desktop calls
// these functions; none of it touches the page bridge itself.

/** A command's answer as the native side gave it. */
export type Reply = unknown;

/** One delivery of an event: the shell hands it over as {event, payload}. */
export interface EventDelivery {
  event: string;
  payload: unknown;
}

export type Unlisten = () => void;

/** What our shell injects into its own pages, frozen, before any page script runs. */
interface PageBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<Reply>;
  listen(event: string, handler: (delivery: EventDelivery) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __OVRA_IPC__?: PageBridge;
  }
}

// Read at every call rather than once at load, so that a page opened outside the
// desktop (a plain browser during development) fails per call with a clear message.
function pageBridge(): PageBridge {
  const bridge = typeof window === "undefined" ? undefined : window.__OVRA_IPC__;
  if (!bridge) throw new Error("This page is not running inside the Ovra desktop app.");
  return bridge;
}

export function invokeCommand(name: string, args: Record<string, unknown> = {}): Promise<Reply> {
  try {
    return pageBridge().invoke(name, args);
  } catch (error) {
    return Promise.reject(error);
  }
}

export function listenEvent(event: string, handler: (delivery: EventDelivery) => void): Promise<Unlisten> {
  try {
    return pageBridge().listen(event, handler);
  } catch (error) {
    return Promise.reject(error);
  }
}

// --- one wrapper per command -------------------------------------------------------------

export function edgeCall(op: string, params?: unknown): Promise<Reply> {
  return invokeCommand("edge_call", params === undefined ? { op } : { op, params });
}

export const edgeConnected = () => invokeCommand("edge_connected");
export const edgeSession = () => invokeCommand("edge_session");
export const edgeApprovals = () => invokeCommand("edge_approvals");
export const edgeArtifact = () => invokeCommand("edge_artifact");

export function folderPick(sessionId?: string | null): Promise<Reply> {
  return invokeCommand("folder_pick", { sessionId: sessionId ?? null });
}

export function folderAdd(sessionId: string, agentId?: string | null): Promise<Reply> {
  return invokeCommand("folder_add", { sessionId, agentId: agentId ?? null });
}

export function mcpChange(op: string, params?: unknown): Promise<Reply> {
  return invokeCommand("mcp_change", { op, params });
}

export function canvasNetwork(artifactId: string): Promise<Reply> {
  return invokeCommand("canvas_network", { artifactId });
}

export function ovraHttpConfirmed(request: unknown): Promise<Reply> {
  return invokeCommand("ovra_http_confirmed", { request });
}

export function approvalAnswer(requestId: string, allow: boolean, remember = false): Promise<Reply> {
  return invokeCommand("approval_answer", { requestId, allow, remember });
}

/**
 * Saves settings. The setup members travel only with a setup language, and an unknown
 * previous language is left out rather than sent as null.
 */
export function configSave(changes: unknown, setupLanguage?: string | null, setupPrevious?: string | null): Promise<Reply> {
  if (!setupLanguage) return invokeCommand("config_save", { changes });
  const args: Record<string, unknown> = { changes, setupLanguage };
  if (setupPrevious !== undefined && setupPrevious !== null) args.setupPrevious = setupPrevious;
  return invokeCommand("config_save", args);
}

export function agentService(action: string, interrupt = false): Promise<Reply> {
  return invokeCommand("agent_service", { action, interrupt });
}

export function signIn(params: unknown): Promise<Reply> {
  return invokeCommand("sign_in", { params });
}

export function terminalFocus(pid: number): Promise<Reply> {
  return invokeCommand("terminal_focus", { pid });
}

export function voiceEnroll(name: string): Promise<Reply> {
  return invokeCommand("voice_enroll", { name });
}

export const windowShow = () => invokeCommand("window_show");
export const updaterCheck = () => invokeCommand("updater_check");
export const updaterInstall = () => invokeCommand("updater_install");
export const updaterRestart = () => invokeCommand("updater_restart");

// --- the two event channels --------------------------------------------------------------

/** Every event object of the agent, unchanged. */
export function onEdgeEvent(handler: (event: unknown) => void): Promise<Unlisten> {
  return listenEvent("edge://event", (delivery) => handler(delivery.payload));
}

/** The link's state as a plain boolean; a payload without "connected" means not connected. */
export function onEdgeConnection(handler: (connected: boolean) => void): Promise<Unlisten> {
  return listenEvent("edge://connection", (delivery) => {
    const payload = delivery.payload;
    const connected = isPlainObject(payload) && payload.connected;
    handler(Boolean(connected));
  });
}

// --- reading a reply ---------------------------------------------------------------------

export type ReadReply =
  | { kind: "cancelled" }
  | { kind: "refused"; message: string }
  | { kind: "stale" }
  | { kind: "success"; reply: Record<string, unknown> };

function asObject(value: unknown): Record<string, unknown> | null {
  return isPlainObject(value) ? value : null;
}

/**
 * How every desktop-layer caller reads an answer: a declined question is no failure, a
 * refusal shows its own text (or the caller's fallback), an answered approval is stale.
 * A value that is not an object is a success with no members.
 */
export function readReply(reply: unknown, fallback: string): ReadReply {
  const object = asObject(reply);
  if (object?.cancelled === true) return { kind: "cancelled" };
  if (object?.ok === false) {
    const error = object.error;
    return { kind: "refused", message: typeof error === "string" && error !== "" ? error : fallback };
  }
  if (object?.stale === true) return { kind: "stale" };
  return { kind: "success", reply: object ?? {} };
}

/** The same reading for a call that may reject at the shell: a rejection is a refusal. */
export async function settle(call: Promise<Reply>, fallback: string): Promise<ReadReply> {
  try {
    return readReply(await call, fallback);
  } catch {
    return { kind: "refused", message: fallback };
  }
}
