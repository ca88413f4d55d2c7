import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { apiClient } from "../api/apiClient";
import { ApiError } from "../api/errors";
import { readServer } from "./records";
import { ToolServerAccess } from "./ToolServerAccess";

// The access list against a scripted server whose answers arrive when the test says.

interface Deferred {
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
}

let pending: { name: string; args: unknown[]; answer: Deferred }[];
const calls = (name: string) => pending.filter((entry) => entry.name === name);

function deferred(name: string) {
  return vi.spyOn(apiClient as unknown as Record<string, (...args: unknown[]) => unknown>, name).mockImplementation(
    (...args: unknown[]) =>
      new Promise((resolve, reject) => {
        pending.push({ name, args, answer: { resolve, reject } });
      }),
  );
}

const server = readServer({
  id: "srv",
  owner_user_id: "u",
  name: "Tracker",
  url: "https://t.example/mcp",
  auth_kind: "header",
  header_name: "Authorization",
  header_credential_id: "cred",
  status: "connected",
})!;
const agents = [
  { id: "a1", name: "Ovra", tool_allowlist: [] },
  { id: "a2", name: "Forge", tool_allowlist: [] },
  { id: "a3", name: "Scout", tool_allowlist: [] },
];
const grant = (agent_id: string, read: string, change: string, irreversible: string, held_back: unknown = null) => ({
  server_id: "srv",
  agent_id,
  read,
  change,
  irreversible,
  created_at: "",
  updated_at: "",
  held_back,
});

async function settle(name: string, index: number, value: unknown, fails = false) {
  const entry = calls(name)[index]!;
  await act(async () => (fails ? entry.answer.reject(value) : entry.answer.resolve(value)));
}

async function open(grants: unknown[]) {
  render(<ToolServerAccess server={server} agents={agents} agentsStatus="ready" retryAgents={() => {}} />);
  await settle("listMcpGrants", 0, { grants, sorted: true });
  await settle("listMcpTools", 0, { tools: [{ name: "delete_issue", kind: "irreversible" }] });
}

const select = (label: string) => screen.getByLabelText(label) as HTMLSelectElement;
const writes = () => pending.filter((entry) => ["putMcpGrant", "deleteMcpGrant", "setMcpLater"].includes(entry.name)).map((entry) => [entry.name, ...entry.args]);

beforeEach(() => {
  pending = [];
  for (const name of ["listMcpGrants", "listMcpTools", "putMcpGrant", "deleteMcpGrant", "setMcpLater", "getMcpServer"]) deferred(name);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("who can use a system", () => {
  test("a failed second write restores the list and offers only a check, which sends nothing", async () => {
    await open([]);
    fireEvent.change(select("Agents you create later"), { target: { value: "look-only" } });
    // Shown at once, before any answer.
    expect(select("Agents you create later").value).toBe("look-only");
    await settle("putMcpGrant", 0, {});
    await settle("putMcpGrant", 1, new ApiError("500: Internal", 500), true);
    expect(writes().map(([name, , agent]) => [name, agent])).toEqual([
      ["putMcpGrant", "a1"],
      ["putMcpGrant", "a2"],
    ]);
    expect(select("Agents you create later").value).toBe("off");
    expect(screen.getByText("We couldn’t confirm access for future agents. Check the current permissions.")).toBeTruthy();
    expect(select("Ovra").disabled).toBe(true);

    const before = writes().length;
    fireEvent.click(screen.getByRole("button", { name: "Check status" }));
    await settle("getMcpServer", 0, { ...server });
    // The first pin landed, the rest did not: not confirmed, and nothing was sent again.
    await settle("listMcpGrants", 1, { grants: [grant("a1", "never", "never", "never")], sorted: true });
    expect(writes().length).toBe(before);
    expect(screen.getByText(/We still can’t verify the change/)).toBeTruthy();
  });

  test("a re-read that a newer write overtook is ignored", async () => {
    await open([grant("a2", "always", "never", "never")]);
    fireEvent.change(select("Forge"), { target: { value: "nothing-irreversible" } });
    await settle("putMcpGrant", 0, {});
    fireEvent.change(select("Scout"), { target: { value: "look-only" } });
    await settle("putMcpGrant", 1, {});
    await settle("listMcpGrants", 2, { grants: [grant("a2", "always", "attended", "never"), grant("a3", "always", "never", "never")], sorted: true });
    // The older re-read says Forge is held back; it began before Scout's write, so it is dropped.
    const held = { limit: "count", tools: ["search_team"], last: true, total: 61, offered: [["Tracker", 61]] };
    await settle("listMcpGrants", 1, { grants: [grant("a2", "always", "attended", "never", held)], sorted: true });
    expect(screen.queryByText(/Over the 60-tool limit/)).toBeNull();
    expect(select("Forge").value).toBe("nothing-irreversible");
    expect(select("Scout").value).toBe("look-only");
  });

  test.each([
    ["later agents may look", [grant("*", "always", "never", "never")], [["putMcpGrant", "srv", "a2", { read: "never", change: "never", irreversible: "never" }]]],
    ["later agents get nothing", [grant("a2", "always", "never", "never")], [["deleteMcpGrant", "srv", "a2"]]],
  ])("setting an agent to Off when %s", async (_case, grants, expected) => {
    await open(grants);
    fireEvent.change(select("Forge"), { target: { value: "off" } });
    expect(writes()).toEqual(expected);
  });
});
