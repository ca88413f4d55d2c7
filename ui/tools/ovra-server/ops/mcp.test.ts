// @vitest-environment node
import { describe, expect, test } from "vitest";
import { apiClient } from "../../../client/api/apiClient";
import { serverSentence } from "../../../client/kit/serverMessage";
import { connectFailure, probeRefusal } from "../../../client/toolServers/setupRules";
import { useStandInServer } from "../testing/standInServer";

const stand = useStandInServer({ clientTransport: true });

describe("the setup's refusals", () => {
  // The server's sentences go through the client's own mapping, so neither can drift.
  test.each([
    ["https://10.0.0.5/mcp", "connect.setup.private"],
    ["https://169.254.169.254/mcp", "connect.setup.forbidden"],
    ["http://plain.example.com/mcp", "connect.setup.plain"],
    ["https://ana:secret@x.example.com/mcp", "connect.setup.userinfo"],
    ["https://redirect.example.com/mcp", "connect.setup.redirect"],
    ["http://wiki.example.com:8080/mcp", "connect.setup.https"],
    ["https://blocked.example.com/mcp", "connect.setup.blocked"],
  ])("probing %s is refused and shown as %s", async (url, key) => {
    const probe = (await apiClient.probeMcpServer(url)) as { refused: string };
    expect(probeRefusal(probe.refused, url).key).toBe(key);
  });

  test.each([
    ["https://notmcp.example.com/mcp", "connect.setup.notMcp", true],
    ["https://slow.example.com/mcp", "connect.setup.timeout", true],
    ["https://down.example.com/mcp", "connect.setup.unreachable", true],
    ["https://odd.example.com/mcp", "connect.setup.unknown", false],
  ])("connecting %s is refused as %s", async (url, key, definite) => {
    const failure = await apiClient.addMcpServer({ name: "X", url, auth_kind: "none", credential_id: null }).catch((error: unknown) => error);
    const mapped = connectFailure(serverSentence(failure), url);
    expect([mapped.message.key, mapped.definite]).toEqual([key, definite]);
  });
});

describe("tool systems", () => {
  test("a write whose answer is lost is still made", async () => {
    await stand.server.controls.reply({ operation: "renameMcpServer", lose: true, times: 1 });
    const before = (await apiClient.getMcpServer("srv-tracker")) as { updated_at: string };
    await expect(apiClient.renameMcpServer("srv-tracker", "Issues")).rejects.toThrow();
    const after = (await apiClient.getMcpServer("srv-tracker")) as { name: string; updated_at: string };
    expect(after.name).toBe("Issues");
    expect(after.updated_at > before.updated_at).toBe(true);
  });

  test("the activity pages with the last call shown as before, and other refusals carry no system", async () => {
    const first = (await apiClient.listMcpActivity()) as { calls: { call_id: string }[]; has_more: boolean };
    expect(first.has_more).toBe(true);
    const second = (await apiClient.listMcpActivity({ before: first.calls.at(-1)!.call_id })) as { calls: { call_id: string }[]; has_more: boolean };
    const ids = [...first.calls, ...second.calls].map((row) => row.call_id);
    expect(new Set(ids).size).toBe(ids.length);
    expect(second.has_more).toBe(false);
    const other = (await apiClient.listMcpActivity({ other: true })) as { calls: { server_name: string | null }[] };
    expect(other.calls.length).toBeGreaterThan(0);
    expect(other.calls.every((row) => row.server_name === null)).toBe(true);
  });

  test("no agent gets a system whose tools are not all sorted, and later agents' changes keep existing grants", async () => {
    await expect(apiClient.putMcpGrant("srv-tracker", "agent-scout", { read: "always", change: "never", irreversible: "never" })).rejects.toMatchObject({ status: 409 });
    await apiClient.setMcpLater("srv-drive", null);
    const grants = (await apiClient.listMcpGrants("srv-drive")) as { grants: { agent_id: string }[] };
    expect(grants.grants.map((grant) => grant.agent_id).sort()).toEqual(["agent-ovra", "agent-scout"]);
  });

  test("a tool named as a path step is refused by the client before anything is sent", async () => {
    await stand.server.controls.call("POST", "/received/clear");
    await expect(apiClient.setMcpToolKind("srv-tracker", "..", "read")).rejects.toThrow(/another endpoint/);
    expect((await stand.server.controls.received()).requests).toEqual([]);
  });
});
