import { describe, expect, test } from "vitest";
import { ImapAccountSave, type ImapAccountApi, type ImapForm } from "./imapAccountSave";
import { canTestAndSave, fallbackSettings, typedPort } from "./imapSettings";

/** A client that records each call and answers the test from a queue (failing when empty). */
function recordingApi(tests: boolean[], failDeletes = false): ImapAccountApi & { calls: string[] } {
  const calls: string[] = [];
  let next = 1;
  return {
    calls,
    createMailAccount: async (body) => (calls.push(`POST ${body.address as string}`), { id: `mail-${next++}` }),
    updateMailAccount: async (id) => void calls.push(`PATCH ${id}`),
    deleteMailAccount: async (id) => {
      calls.push(`DELETE ${id}`);
      if (failDeletes) throw new Error("500 Internal Server Error");
    },
    testMailAccount: async (id) => {
      calls.push(`TEST ${id}`);
      const ok = tests.shift() ?? false;
      return { imap: { ok, error: ok ? null : "Login failed" }, smtp: { ok: true, error: null } };
    },
  };
}

const form = (fields: Partial<ImapForm> = {}): ImapForm => ({
  address: "bo@shop.example.net",
  password: "app password",
  displayName: "",
  settings: fallbackSettings("shop.example.net"),
  ...fields,
});

describe("the IMAP form's saves", () => {
  test.each([
    {
      name: "a failed test and Retry update the same account",
      steps: [form(), form({ password: "fixed" })],
      expected: ["POST bo@shop.example.net", "TEST mail-1", "PATCH mail-1", "TEST mail-1"],
    },
    {
      name: "an address differing only in case and spaces is the same account",
      steps: [form(), form({ address: " BO@shop.example.net " })],
      expected: ["POST bo@shop.example.net", "TEST mail-1", "PATCH mail-1", "TEST mail-1"],
    },
    {
      name: "an edited address replaces the earlier account",
      steps: [form(), form({ address: "cy@shop.example.net" })],
      expected: ["POST bo@shop.example.net", "TEST mail-1", "DELETE mail-1", "POST cy@shop.example.net", "TEST mail-2"],
    },
  ])("$name", async ({ steps, expected }) => {
    const api = recordingApi([false, true]);
    const save = new ImapAccountSave(api);
    const results = [];
    for (const step of steps) results.push(await save.testAndSave(step));
    expect(api.calls).toEqual(expected);
    expect(results.map((result) => result.passed)).toEqual([false, true]);
  });

  test("cancel after a failed test deletes the half-made account, and nothing when none was made", async () => {
    const api = recordingApi([false]);
    const save = new ImapAccountSave(api);
    expect(await save.cancel()).toBeNull();
    await save.testAndSave(form());
    expect(await save.cancel()).toBeNull();
    expect(api.calls).toEqual(["POST bo@shop.example.net", "TEST mail-1", "DELETE mail-1"]);
  });

  test("a cleanup delete that fails names the account left on the server", async () => {
    const api = recordingApi([false, false], true);
    const save = new ImapAccountSave(api);
    await save.testAndSave(form());
    expect((await save.testAndSave(form({ address: "cy@shop.example.net" }))).leftBehind).toBe("bo@shop.example.net");
    expect(await save.cancel()).toBe("cy@shop.example.net");
  });
});

describe("the IMAP settings", () => {
  test("a domain without detected settings falls back to SSL on 993 and 465", () => {
    expect(fallbackSettings("shop.example.net")).toEqual({
      imap_host: "imap.shop.example.net",
      imap_port: 993,
      imap_ssl: true,
      smtp_host: "smtp.shop.example.net",
      smtp_port: 465,
      smtp_ssl: true,
    });
  });

  test.each([
    ["587", 587],
    ["abc", 0],
    ["", 0],
  ])("the port %s is sent as %i", (text, port) => {
    expect(typedPort(text)).toBe(port);
  });

  test.each([
    ["bo@shop.example.net", "pw", true, true],
    ["bo.shop.example.net", "pw", true, false],
    ["bo@shop.example.net", "", true, false],
    ["bo@shop.example.net", "pw", false, false],
  ])("%s with password %j and settings %s can be saved: %s", (address, password, known, enabled) => {
    expect(canTestAndSave(address, password, known ? fallbackSettings("x.example") : null)).toBe(enabled);
  });
});
