import { isPlainObject } from "../../client/kit/isPlainObject";
import { sessionKey, unifiedKey, type EdgeSessionFact, type ShellView } from "./conversations";

// What the conversation strip and the details tab read from the agent's status and
// replies; members of the wrong JSON type count as absent.

export interface HostFacts {
  folders: unknown[];
  folderSessions: ReadonlySet<string>;
  edgeSession: EdgeSessionFact | null;
}

export interface HeldFolder {
  path: string;
  home: boolean;
}

export type Holder = { agent_id: string } | { session_id: string };

/** The conversation whose folders the view shows, or null. */
export function shownConversationId(view: ShellView, facts: HostFacts): string | null {
  if (view.kind === "dm") return view.marked ? view.sessionId : null;
  if (view.kind === "unified") {
    return facts.edgeSession !== null && facts.edgeSession.key === unifiedKey(view.agentId) ? facts.edgeSession.sessionId : null;
  }
  return null;
}

/** The folders the status lists for a conversation: its home folders first, each group in status order. */
export function heldFolders(folders: readonly unknown[], conversationId: string | null): HeldFolder[] {
  if (conversationId === null || conversationId === "") return [];
  const key = sessionKey(conversationId);
  const held = folders.filter(isPlainObject).flatMap((folder): HeldFolder[] => {
    if (typeof folder.path !== "string") return [];
    const holders = Array.isArray(folder.holders) ? folder.holders : [];
    if (!holders.includes(key)) return [];
    const entry = (Array.isArray(folder.held_by) ? folder.held_by : []).find(
      (by): by is Record<string, unknown> => isPlainObject(by) && by.holder === key,
    );
    const home = entry === undefined || entry.home === undefined || entry.home === null ? true : Boolean(entry.home);
    return [{ path: folder.path, home }];
  });
  return [...held.filter((folder) => folder.home), ...held.filter((folder) => !folder.home)];
}

export function holderOf(view: ShellView, shownId: string | null): Holder | null {
  if (view.kind === "unified") return { agent_id: view.agentId };
  if (view.kind === "dm" && shownId !== null) return { session_id: shownId };
  return null;
}

export interface ToolServer {
  name: string;
  title: string;
  state: string;
}

export interface ElsewhereConversation {
  sessionId: string;
  title: string;
  servers: string[];
}

const list = (reply: unknown, member: string): unknown[] =>
  isPlainObject(reply) && reply.ok !== false && Array.isArray(reply[member]) ? reply[member] : [];
const text = (value: unknown) => (typeof value === "string" ? value : "");

export function toolServers(reply: unknown): ToolServer[] {
  return list(reply, "servers")
    .filter(isPlainObject)
    .filter((server) => typeof server.name === "string")
    .map((server) => ({ name: String(server.name), title: text(server.title), state: text(server.state) }));
}

export function lentServers(reply: unknown): string[] {
  return list(reply, "servers").filter((name): name is string => typeof name === "string");
}

export function elsewhere(reply: unknown): ElsewhereConversation[] {
  return list(reply, "conversations")
    .filter(isPlainObject)
    .map((conversation) => ({
      sessionId: text(conversation.session_id),
      title: text(conversation.title),
      servers: (Array.isArray(conversation.servers) ? conversation.servers : []).filter(
        (name): name is string => typeof name === "string",
      ),
    }));
}

/** A server's name as shown: its title from the list of all servers, else the name. */
export function shownServerName(all: readonly ToolServer[], name: string): string {
  const found = all.find((server) => server.name === name);
  return found && found.title !== "" ? found.title : name;
}

/** How many distinct servers this conversation reaches, here or in its other conversations. */
export function distinctServers(lent: readonly string[], others: readonly ElsewhereConversation[]): number {
  return new Set([...lent, ...others.flatMap((conversation) => conversation.servers)]).size;
}

export interface LatestThread {
  sessionId: string;
  title: string;
}

export function latestThread(reply: unknown): LatestThread | null | undefined {
  if (!isPlainObject(reply) || reply.ok === false) return undefined;
  return typeof reply.session_id === "string" && reply.session_id !== ""
    ? { sessionId: reply.session_id, title: text(reply.title) }
    : null;
}

export type ActionOutcome = { kind: "cancelled" } | { kind: "done"; error: string | null; note: boolean };

/** How the strip reads an action's reply, in this order. */
export function actionOutcome(reply: unknown, fallback: string, noLongerHeld: string): ActionOutcome {
  const object = isPlainObject(reply) ? reply : {};
  if (object.cancelled === true) return { kind: "cancelled" };
  if (object.ok === false) {
    return { kind: "done", error: typeof object.error === "string" && object.error !== "" ? object.error : fallback, note: false };
  }
  if (object.released === false) return { kind: "done", error: noLongerHeld, note: false };
  return { kind: "done", error: null, note: Boolean(object.already) };
}
