import { describe, expect, test, vi } from "vitest";
import { finishFilesSignIn, type FilesSignIn } from "./filesSignIn";
import type { Connection } from "./pendingConnect";

const connection: Connection = { id: "conn-9", provider: "google", toolkit: "googledrive", address: "ana@example.org", status: "active" };
const server = {
  id: "srv-9",
  name: "Google Drive",
  url: "composio:googledrive",
  auth_kind: "composio",
  connection_id: "conn-9",
  connection: { id: "conn-9", provider: "google", address: "ana@example.org", status: "active" },
  status: "connected",
};
const other = { ...server, id: "srv-tracker", url: "https://tracker.example.com/mcp", auth_kind: "header", connection_id: null, connection: null };

function api(fields: { list?: unknown[]; refreshed?: unknown; created?: unknown; fail?: boolean } = {}) {
  const answer = <T,>(value: T) => vi.fn(async () => {
    if (fields.fail) throw new Error("502 Bad Gateway");
    return value;
  });
  return {
    listMcpServers: answer({ servers: fields.list ?? [server, other] }),
    refreshMcpServer: answer(fields.refreshed ?? server),
    createFilesFromConnection: answer(fields.created ?? server),
  };
}

const fresh: FilesSignIn = { provider: "google", toolkit: "googledrive" };
const reconnect: FilesSignIn = { ...fresh, replaces: "conn-9" };

describe("finishing a files sign-in", () => {
  test.each([
    ["a new sign-in", fresh, [connection], api(), "made", false],
    ["a reconnect", reconnect, [connection], api(), "made", true],
    ["another provider's connection", fresh, [{ ...connection, provider: "microsoft" }], api(), "unconfirmed", null],
    ["another toolkit's connection", fresh, [{ ...connection, toolkit: "gmail" }], api(), "unconfirmed", null],
    ["a connection still needing a reconnect", fresh, [{ ...connection, status: "needs_reconnect" }], api(), "unconfirmed", null],
    ["a reconnect answered with another connection", reconnect, [{ ...connection, id: "conn-8" }], api(), "unconfirmed", null],
    ["no connection at all", fresh, [], api(), "unconfirmed", null],
    ["a made system of another address", fresh, [connection], api({ created: { ...server, connection: { ...server.connection, address: "bo@example.org" } } }), "unconfirmed", null],
    ["a made system that is no sign-in system", fresh, [connection], api({ created: { ...server, auth_kind: "oauth" } }), "unconfirmed", null],
    ["a made system of another toolkit", fresh, [connection], api({ created: { ...server, url: "composio:one_drive" } }), "unconfirmed", null],
    ["a made system naming another connection", fresh, [connection], api({ created: { ...server, connection_id: "conn-1" } }), "unconfirmed", null],
    ["two systems using the reconnected sign-in", reconnect, [connection], api({ list: [server, { ...server, id: "srv-10" }] }), "unconfirmed", null],
    ["no system using the reconnected sign-in", reconnect, [connection], api({ list: [other] }), "unconfirmed", null],
    ["a refresh answering another system", reconnect, [connection], api({ refreshed: { ...server, id: "srv-10" } }), "unconfirmed", null],
    ["a refresh answering nothing readable", reconnect, [connection], api({ refreshed: "ok" }), "unconfirmed", null],
    ["a request that fails", fresh, [connection], api({ fail: true }), "unconfirmed", null],
  ])("%s: %s", async (_name, signIn, connections, client, kind, reconnected) => {
    const outcome = await finishFilesSignIn(connections as Connection[], signIn, client);
    expect(outcome.kind).toBe(kind);
    if (outcome.kind === "made") expect([outcome.server.id, outcome.reconnected]).toEqual(["srv-9", reconnected]);
  });

  test("a reconnect refreshes the system rather than making another", async () => {
    const client = api();
    await finishFilesSignIn([connection], reconnect, client);
    expect(client.refreshMcpServer).toHaveBeenCalledWith("srv-9");
    expect(client.createFilesFromConnection).not.toHaveBeenCalled();
  });
});
