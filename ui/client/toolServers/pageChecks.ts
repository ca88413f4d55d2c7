import { ApiError } from "../api/errors";
import type { AgentCredential, ToolServer } from "./records";
import { sameServer } from "./records";
import { updatedLater } from "./setupRules";

/** A write of a system's page whose answer was lost, with what it asked for. */
export type PageWrite =
  | { kind: "rename"; name: string }
  | { kind: "enabled"; enabled: boolean }
  | { kind: "credential"; credential: string }
  | { kind: "agentCredential"; agent: string; credential: string | null }
  | { kind: "disconnect" };

/**
 * Whether a re-read shows a lost write was made. It must be the same server; a
 * rename, pause or credential change must also have moved `updated_at` on, since a
 * server that simply still shows the old value proves nothing.
 */
export function confirmsWrite(write: PageWrite, before: ToolServer, after: ToolServer): boolean {
  if (!sameServer(before, after)) return false;
  const sameCredential = after.header_credential_id === before.header_credential_id;
  switch (write.kind) {
    case "rename":
      return updatedLater(before.updated_at, after.updated_at) && sameCredential && after.name === write.name;
    case "enabled":
      return updatedLater(before.updated_at, after.updated_at) && sameCredential && after.enabled === write.enabled;
    case "credential":
      return (
        updatedLater(before.updated_at, after.updated_at) &&
        after.header_credential_id === write.credential &&
        after.credential_available &&
        (before.header_credential_id !== write.credential || !before.credential_available)
      );
    case "agentCredential":
      return sameCredential;
    case "disconnect":
      return false;
  }
}

/** An agent's own credential is what was written: exactly one row with it, available, or none after a removal. */
export function confirmsAgentCredential(rows: readonly AgentCredential[], agent: string, credential: string | null): boolean {
  const own = rows.filter((row) => row.agent_id === agent);
  return credential === null ? own.length === 0 : own.length === 1 && own[0]!.credential_id === credential && own[0]!.available;
}

/** A disconnect is confirmed only when the list has lost the server and reading it answers 404. */
export async function confirmsDisconnect(id: string, list: () => Promise<readonly ToolServer[]>, read: () => Promise<unknown>): Promise<boolean> {
  if ((await list()).some((server) => server.id === id)) return false;
  try {
    await read();
    return false;
  } catch (failure) {
    return failure instanceof ApiError && failure.status === 404;
  }
}
