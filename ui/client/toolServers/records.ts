// The records of the server's tool systems as these screens read them. Every reply
// is outside input: a missing field gets its empty value and a row of the wrong
// shape is dropped, so one bad row never empties a list.
import { isPlainObject } from "../kit/isPlainObject";

export type AuthKind = "none" | "header" | "oauth" | "composio";
export type ToolKind = "read" | "change" | "irreversible" | "off";
export type ReadMode = "never" | "always";
export type Mode = "never" | "ask" | "attended" | "always";

export interface Connection {
  id: string;
  provider: string;
  address: string;
  status: string;
}

export interface ToolServer {
  id: string;
  owner_user_id: string;
  name: string;
  url: string;
  auth_kind: string;
  connection_id: string | null;
  connection: Connection | null;
  header_name: string | null;
  header_credential_id: string | null;
  credential_available: boolean;
  credential_name: string | null;
  enabled: boolean;
  status: string;
  checked_at: string | null;
  last_error: string | null;
  last_error_at: string | null;
  call_error: boolean;
  call_error_at: string | null;
  call_failures: number;
  recheck_count: number;
  updated_at: string | null;
}

export interface Tool {
  name: string;
  title: string | null;
  description: string;
  kind: string;
  source: string;
  sorted: boolean;
  flagged: boolean;
  recheck: string | null;
  off_reason: string | null;
  why: string | null;
}

export interface ToolList {
  tools: Tool[];
  counts: { read: number; change: number; irreversible: number };
  all_sorted: boolean;
  hints: boolean;
}

export interface HeldBack {
  limit: string;
  tools: string[];
  last: boolean;
  total: number;
  offered: [string, number][];
}

export interface Modes {
  read: ReadMode;
  change: Mode;
  irreversible: Mode;
}

export interface Grant extends Modes {
  server_id: string;
  agent_id: string;
  created_at: string;
  updated_at: string;
  held_back: HeldBack | null;
}

export interface ActivityCall {
  call_id: string;
  at: string;
  server_id: string | null;
  server_name: string | null;
  agent_id: string | null;
  tool_name: string;
  kind: string | null;
  mode: string | null;
  attended: boolean;
  state: string;
  detail: string | null;
  approval_status: string | null;
}

export interface DisconnectedSystem {
  server_id: string;
  name: string;
  disconnected_at: string;
}

/** An agent as the settings dialog hands it down. */
export interface ToolAgent {
  id: string;
  name: string;
  tool_allowlist: string[];
}

const str = (value: unknown, fallback = ""): string => (typeof value === "string" ? value : fallback);
const strOrNull = (value: unknown): string | null => (typeof value === "string" ? value : null);
const idOrNull = (value: unknown): string | null =>
  typeof value === "string" ? value : typeof value === "number" ? String(value) : null;
const num = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);
const textList = (value: unknown): string[] => (Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : []);

/** The rows under `member` of an answer (or the answer itself when it is a list); what is not an object is left out. */
export function listOf(answer: unknown, member: string): Record<string, unknown>[] {
  const value = isPlainObject(answer) ? answer[member] : answer;
  return Array.isArray(value) ? value.filter(isPlainObject) : [];
}

export function readServer(value: unknown): ToolServer | null {
  if (!isPlainObject(value)) return null;
  const id = idOrNull(value.id);
  if (id === null || id === "") return null;
  const connection = isPlainObject(value.connection)
    ? {
        id: idOrNull(value.connection.id) ?? "",
        provider: str(value.connection.provider),
        address: str(value.connection.address),
        status: str(value.connection.status),
      }
    : null;
  return {
    id,
    owner_user_id: idOrNull(value.owner_user_id) ?? "",
    name: str(value.name),
    url: str(value.url),
    auth_kind: str(value.auth_kind, "none"),
    connection_id: idOrNull(value.connection_id),
    connection,
    header_name: strOrNull(value.header_name),
    header_credential_id: idOrNull(value.header_credential_id),
    credential_available: value.credential_available !== false,
    credential_name: strOrNull(value.credential_name),
    enabled: value.enabled !== false,
    status: str(value.status),
    checked_at: strOrNull(value.checked_at),
    last_error: strOrNull(value.last_error),
    last_error_at: strOrNull(value.last_error_at),
    call_error: value.call_error === true,
    call_error_at: strOrNull(value.call_error_at),
    call_failures: num(value.call_failures),
    recheck_count: num(value.recheck_count),
    updated_at: strOrNull(value.updated_at),
  };
}

export function readServers(answer: unknown): ToolServer[] {
  return listOf(answer, "servers").map(readServer).filter((server): server is ToolServer => server !== null);
}

function readTool(value: Record<string, unknown>): Tool | null {
  if (typeof value.name !== "string" || value.name === "") return null;
  return {
    name: value.name,
    title: typeof value.title === "string" && value.title !== "" ? value.title : null,
    description: str(value.description),
    kind: str(value.kind, "off"),
    source: str(value.source),
    sorted: value.sorted === true,
    flagged: value.flagged === true,
    recheck: strOrNull(value.recheck),
    off_reason: typeof value.off_reason === "string" && value.off_reason !== "" ? value.off_reason : null,
    why: strOrNull(value.why),
  };
}

export function readToolList(answer: unknown): ToolList {
  const counts = isPlainObject(answer) && isPlainObject(answer.counts) ? answer.counts : {};
  return {
    tools: listOf(answer, "tools").map(readTool).filter((tool): tool is Tool => tool !== null),
    counts: { read: num(counts.read), change: num(counts.change), irreversible: num(counts.irreversible) },
    all_sorted: isPlainObject(answer) && answer.all_sorted === true,
    hints: isPlainObject(answer) && answer.hints === true,
  };
}

const READ_MODES = new Set(["never", "always"]);
const MODES = new Set(["never", "ask", "attended", "always"]);

function readHeldBack(value: unknown): HeldBack | null {
  if (!isPlainObject(value)) return null;
  const offered = Array.isArray(value.offered)
    ? value.offered.flatMap((pair): [string, number][] =>
        Array.isArray(pair) && typeof pair[0] === "string" ? [[pair[0], num(pair[1])]] : [],
      )
    : [];
  return { limit: str(value.limit), tools: textList(value.tools), last: value.last === true, total: num(value.total), offered };
}

export function readGrants(answer: unknown): { grants: Grant[]; sorted: boolean } {
  const grants = listOf(answer, "grants").flatMap((value): Grant[] => {
    const agent = idOrNull(value.agent_id);
    if (agent === null || !READ_MODES.has(String(value.read)) || !MODES.has(String(value.change)) || !MODES.has(String(value.irreversible))) return [];
    return [
      {
        server_id: idOrNull(value.server_id) ?? "",
        agent_id: agent,
        read: value.read as ReadMode,
        change: value.change as Mode,
        irreversible: value.irreversible as Mode,
        created_at: str(value.created_at),
        updated_at: str(value.updated_at),
        held_back: readHeldBack(value.held_back),
      },
    ];
  });
  return { grants, sorted: !isPlainObject(answer) || answer.sorted !== false };
}

export function readActivity(answer: unknown): { calls: ActivityCall[]; has_more: boolean } {
  const calls = listOf(answer, "calls").flatMap((value): ActivityCall[] => {
    const id = idOrNull(value.call_id);
    if (id === null) return [];
    return [
      {
        call_id: id,
        at: str(value.at),
        server_id: idOrNull(value.server_id),
        server_name: strOrNull(value.server_name),
        agent_id: idOrNull(value.agent_id),
        tool_name: str(value.tool_name),
        kind: strOrNull(value.kind),
        mode: strOrNull(value.mode),
        attended: value.attended === true,
        state: str(value.state),
        detail: strOrNull(value.detail),
        approval_status: strOrNull(value.approval_status),
      },
    ];
  });
  return { calls, has_more: isPlainObject(answer) && answer.has_more === true };
}

export function readDisconnected(answer: unknown): DisconnectedSystem[] {
  return listOf(answer, "systems").flatMap((value) => {
    const id = idOrNull(value.server_id);
    return id === null ? [] : [{ server_id: id, name: str(value.name), disconnected_at: str(value.disconnected_at) }];
  });
}

export function readAgents(agents: readonly Record<string, unknown>[]): ToolAgent[] {
  return agents.map((agent) => ({ id: String(agent.id ?? ""), name: str(agent.name, String(agent.id ?? "")), tool_allowlist: textList(agent.tool_allowlist) }));
}

/**
 * Two readings are of the same server only when everything that says who owns it,
 * where it is and how it is reached is equal; every confirmation starts here, so a
 * server deleted and made again under the same id never passes for the old one.
 */
export function sameServer(a: ToolServer, b: ToolServer): boolean {
  return (
    a.owner_user_id === b.owner_user_id &&
    a.id === b.id &&
    a.url === b.url &&
    a.auth_kind === b.auth_kind &&
    a.connection_id === b.connection_id &&
    (a.connection?.id ?? null) === (b.connection?.id ?? null) &&
    (a.connection?.provider ?? null) === (b.connection?.provider ?? null) &&
    (a.connection?.address ?? null) === (b.connection?.address ?? null) &&
    a.header_name === b.header_name
  );
}

/** A file system's name carries its account (" — ana@example.org"); the page shows the account elsewhere. */
export function shownName(server: ToolServer): string {
  const address = server.connection?.address;
  if (server.auth_kind === "composio" && address) {
    const ending = ` — ${address}`;
    if (server.name.endsWith(ending)) return server.name.slice(0, -ending.length);
  }
  return server.name;
}

/** The host of an address, or the address itself when it is not one. */
export function hostOf(address: string): string {
  try {
    return new URL(address).host || address;
  } catch {
    return address;
  }
}

export interface CredentialChoice {
  id: string;
  name: string;
  allowed: boolean;
  limited_to: string[];
}

export interface CredentialChoices {
  host: string;
  key_durable: boolean;
  credentials: CredentialChoice[];
}

export function readCredentialChoices(answer: unknown): CredentialChoices {
  const value = isPlainObject(answer) ? answer : {};
  return {
    host: str(value.host),
    key_durable: value.key_durable !== false,
    credentials: listOf(value, "credentials").flatMap((row) => {
      const id = idOrNull(row.id);
      return id === null ? [] : [{ id, name: str(row.name, id), allowed: row.allowed === true, limited_to: textList(row.limited_to) }];
    }),
  };
}

export interface AgentCredential {
  agent_id: string;
  agent_name: string;
  credential_id: string | null;
  credential_name: string | null;
  available: boolean;
}

export function readAgentCredentials(answer: unknown): AgentCredential[] {
  return listOf(answer, "agents").flatMap((row) => {
    const agent = idOrNull(row.agent_id);
    return agent === null
      ? []
      : [{ agent_id: agent, agent_name: str(row.agent_name, agent), credential_id: idOrNull(row.credential_id), credential_name: strOrNull(row.credential_name), available: row.available === true }];
  });
}

export interface ProbeResult {
  auth_kind: string;
  sure: boolean;
  issuer_host: string | null;
  refused: string | null;
}

export function readProbe(answer: unknown): ProbeResult {
  const value = isPlainObject(answer) ? answer : {};
  return { auth_kind: str(value.auth_kind, "none"), sure: value.sure === true, issuer_host: strOrNull(value.issuer_host), refused: typeof value.refused === "string" && value.refused !== "" ? value.refused : null };
}
