import { readServer, readServers, type ToolServer } from "../toolServers/records";
import type { Connection } from "./pendingConnect";

/** The tool-system operations that turn a files sign-in into a system. */
export interface FilesSignInApi {
  listMcpServers(): Promise<unknown>;
  refreshMcpServer(id: string): Promise<unknown>;
  createFilesFromConnection(connectionId: string): Promise<unknown>;
}

export interface FilesSignIn {
  provider: string;
  toolkit: string;
  /** The connection being reconnected, when it is a reconnect. */
  replaces?: string | null;
}

export type FilesSignInOutcome = { kind: "made"; server: ToolServer; reconnected: boolean } | { kind: "unconfirmed" };

export const SYSTEM_MADE_EVENT = "ovra:system-made";

export function connectionFits(connection: Connection | undefined, signIn: FilesSignIn): connection is Connection {
  return (
    connection !== undefined &&
    connection.provider === signIn.provider &&
    connection.toolkit === signIn.toolkit &&
    connection.status === "active" &&
    (!signIn.replaces || connection.id === signIn.replaces)
  );
}

/** Whether a system is the files system of this connection (and, given one, that same system). */
export function serverFits(server: ToolServer | null, connection: Connection, toolkit: string, sameAs?: string): server is ToolServer {
  return (
    server !== null &&
    server.auth_kind === "composio" &&
    server.url === `composio:${toolkit}` &&
    server.connection_id === connection.id &&
    server.connection?.id === connection.id &&
    server.connection.provider === connection.provider &&
    server.connection.address === connection.address &&
    (sameAs === undefined || server.id === sameAs)
  );
}

/**
 * Turns a finished files sign-in into its system: a reconnect refreshes the one system
 * that uses the connection, a new sign-in creates one. Every answer is checked against
 * the connection; anything that does not fit, or a request that fails, leaves the change
 * unconfirmed rather than announcing a system that may not be what the person signed in to.
 */
export async function finishFilesSignIn(
  connections: readonly Connection[],
  signIn: FilesSignIn,
  api: FilesSignInApi,
): Promise<FilesSignInOutcome> {
  const unconfirmed = { kind: "unconfirmed" } as const;
  const connection = connections[0];
  if (!connectionFits(connection, signIn)) return unconfirmed;
  try {
    if (signIn.replaces) {
      const using = readServers(await api.listMcpServers()).filter((server) => server.connection_id === signIn.replaces);
      const [before] = using;
      if (using.length !== 1 || !serverFits(before!, connection, signIn.toolkit)) return unconfirmed;
      const after = readServer(await api.refreshMcpServer(before!.id));
      return serverFits(after, connection, signIn.toolkit, before!.id) ? { kind: "made", server: after, reconnected: true } : unconfirmed;
    }
    const made = readServer(await api.createFilesFromConnection(connection.id));
    return serverFits(made, connection, signIn.toolkit) ? { kind: "made", server: made, reconnected: false } : unconfirmed;
  } catch {
    return unconfirmed;
  }
}

/** Tells the Connected apps tab, wherever it is, that a files system was made or reconnected. */
export function announceSystemMade(target: EventTarget, server: ToolServer, reconnected: boolean): void {
  target.dispatchEvent(new CustomEvent(SYSTEM_MADE_EVENT, { detail: { server, reconnected } }));
}
