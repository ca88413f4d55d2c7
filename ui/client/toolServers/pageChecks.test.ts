import { describe, expect, test } from "vitest";
import { ApiError } from "../api/errors";
import { readServer, type ToolServer } from "./records";
import { confirmsAgentCredential, confirmsDisconnect, confirmsWrite, type PageWrite } from "./pageChecks";

const before = readServer({
  id: "srv",
  owner_user_id: "u",
  name: "Tracker",
  url: "https://t.example/mcp",
  auth_kind: "header",
  header_name: "Authorization",
  header_credential_id: "cred-a",
  credential_available: true,
  enabled: true,
  status: "connected",
  updated_at: "2026-01-02T10:00:00.000001+00:00",
})!;
const later = "2026-01-02T10:00:00.000002+00:00";
const after = (fields: Partial<ToolServer>): ToolServer => ({ ...before, updated_at: later, ...fields });

describe("confirming a lost write of a system's page", () => {
  test.each<[string, PageWrite, Partial<ToolServer>, boolean]>([
    ["a rename that was made", { kind: "rename", name: "Issues" }, { name: "Issues" }, true],
    ["a rename with updated_at unchanged", { kind: "rename", name: "Issues" }, { name: "Issues", updated_at: before.updated_at }, false],
    ["a rename of another server under the same id", { kind: "rename", name: "Issues" }, { name: "Issues", url: "https://other.example/mcp" }, false],
    ["a rename whose credential moved meanwhile", { kind: "rename", name: "Issues" }, { name: "Issues", header_credential_id: "cred-b" }, false],
    ["a pause that was made", { kind: "enabled", enabled: false }, { enabled: false }, true],
    ["a pause not made", { kind: "enabled", enabled: false }, {}, false],
    ["a new credential, available", { kind: "credential", credential: "cred-b" }, { header_credential_id: "cred-b" }, true],
    ["a new credential, unavailable", { kind: "credential", credential: "cred-b" }, { header_credential_id: "cred-b", credential_available: false }, false],
    ["the credential it already had", { kind: "credential", credential: "cred-a" }, {}, false],
    ["a disconnect, by a re-read that found it", { kind: "disconnect" }, {}, false],
  ])("%s: %s", (_case, write, fields, confirmed) => {
    expect(confirmsWrite(write, before, after(fields))).toBe(confirmed);
  });

  test("the old credential again counts as a change when it had been unavailable", () => {
    expect(confirmsWrite({ kind: "credential", credential: "cred-a" }, { ...before, credential_available: false }, after({}))).toBe(true);
  });

  test.each([
    [[{ agent_id: "a", credential_id: "c", available: true }], "c", true],
    [[{ agent_id: "a", credential_id: "c", available: false }], "c", false],
    [[{ agent_id: "a", credential_id: "c", available: true }, { agent_id: "a", credential_id: "c", available: true }], "c", false],
    [[], null, true],
    [[{ agent_id: "a", credential_id: "c", available: true }], null, false],
  ])("agent credentials %j hold %s: %s", (rows, credential, confirmed) => {
    const full = rows.map((row) => ({ ...row, agent_name: "A", credential_name: "c" }));
    expect(confirmsAgentCredential(full, "a", credential)).toBe(confirmed);
  });
});

describe("confirming a lost disconnect", () => {
  const listed = (ids: string[]) => async () => ids.map((id) => ({ ...before, id }));
  test.each<[string, string[], () => Promise<unknown>, boolean]>([
    ["gone from the list and answering 404", ["other"], async () => Promise.reject(new ApiError("404: Not found", 404)), true],
    ["gone from the list but still readable", ["other"], async () => ({}), false],
    ["gone from the list but the read failed otherwise", ["other"], async () => Promise.reject(new ApiError("503: Busy", 503)), false],
    ["still listed", ["srv"], async () => Promise.reject(new ApiError("404: Not found", 404)), false],
  ])("%s: %s", async (_case, ids, read, confirmed) => {
    expect(await confirmsDisconnect("srv", listed(ids), read)).toBe(confirmed);
  });
});
