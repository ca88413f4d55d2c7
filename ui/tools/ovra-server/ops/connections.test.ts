// @vitest-environment node
import { describe, expect, test } from "vitest";
import { apiClient } from "../../../client/api/apiClient";
import { httpsSignInAddress } from "../../../client/connect/signInAddress";
import { useStandInServer } from "../testing/standInServer";

useStandInServer({ clientTransport: true });

type Row = { id: string; address?: string; status?: string; toolkit?: string };
const ids = (rows: Row[]) => rows.map((row) => row.id);

describe("outside sign-ins", () => {
  test("a start hands back an https sign-in address and the check turns active at the second poll", async () => {
    const start = (await apiClient.startConnection({ provider: "google", toolkit: "googledrive", replaces: null })) as { attempt_id: string; redirect_url: string };
    expect(httpsSignInAddress(start.redirect_url)).toBe(start.redirect_url);
    expect(((await apiClient.checkConnection(start.attempt_id)) as { state: string }).state).not.toBe("active");
    const done = (await apiClient.checkConnection(start.attempt_id)) as { state: string; connection: Row };
    expect(done).toMatchObject({ state: "active", connection: { provider: "google", toolkit: "googledrive", status: "active" } });
    const listed = (await apiClient.listConnections()) as { connections: Row[] };
    expect(ids(listed.connections)).toContain(done.connection.id);
  });

  test("a reconnect answers the same connection and adds none", async () => {
    const count = ((await apiClient.listConnections()) as { connections: Row[] }).connections.length;
    const start = (await apiClient.startConnection({ provider: "google", toolkit: "gmail", replaces: "conn-gmail" })) as { attempt_id: string };
    await apiClient.checkConnection(start.attempt_id);
    const done = (await apiClient.checkConnection(start.attempt_id)) as { connection: Row };
    expect(done.connection).toMatchObject({ id: "conn-gmail", status: "active" });
    expect(((await apiClient.listConnections()) as { connections: Row[] }).connections).toHaveLength(count);
  });

  test("a sign-in's mail account and calendar are each made once per connection", async () => {
    const before = ((await apiClient.listMailAccounts()) as { accounts: Row[] }).accounts.length;
    const first = (await apiClient.createMailFromConnection({ connection_id: "conn-gmail", display_name: "Ana" })) as Row;
    const again = (await apiClient.createMailFromConnection({ connection_id: "conn-gmail", display_name: "Ana" })) as Row;
    expect(again.id).toBe(first.id);
    expect(((await apiClient.listMailAccounts()) as { accounts: Row[] }).accounts).toHaveLength(before);
    const calendar = (await apiClient.createCalendarFromConnection("conn-gcal")) as Row;
    expect(calendar.id).toBe("cal-google");
    await expect(apiClient.createCalendarFromConnection("conn-drive")).rejects.toMatchObject({ code: "calendar.no_calendar" });
  });
});

describe("CalDAV accounts", () => {
  test.each([
    ["https://dav.example.net/remote.php/dav", null],
    ["", "calendar.url.required"],
    ["ftp://dav.example.net/", "calendar.url.scheme"],
    ["https://ana:secret@dav.example.net/", "calendar.url.credentials"],
    ["https://127.0.0.1/dav", "calendar.url.blocked"],
    ["dav example net", "calendar.url.malformed"],
    ["https://fail.example.net/dav", "calendar.connect"],
  ])("connecting %s is refused as %s", async (serverUrl, code) => {
    const answer = apiClient.connectCalendarAccount({ display_name: "", server_url: serverUrl, username: "ana", password: "app password" });
    if (code === null) await expect(answer).resolves.toMatchObject({ provider: "caldav", display_name: "dav.example.net" });
    else await expect(answer).rejects.toMatchObject({ code });
  });

  test("grants keep only agents with permissions, and unknown ones are refused with their code", async () => {
    const saved = (await apiClient.setCalendarGrants("cal-google", { "agent-ovra": ["read", "create"], "agent-scout": [] })) as { grants: object };
    expect(saved.grants).toEqual({ "agent-ovra": ["read", "create"] });
    await expect(apiClient.setCalendarGrants("cal-google", { "agent-ovra": ["delete"] })).rejects.toMatchObject({ code: "calendar.grants" });
    await expect(apiClient.setCalendarsInUse("cal-google", ["nope"])).rejects.toMatchObject({ code: "calendar.selection" });
  });
});

describe("IMAP mailboxes", () => {
  const settings = { imap_host: "imap.shop.example.net", imap_port: 993, imap_ssl: true, smtp_host: "smtp.shop.example.net", smtp_port: 465, smtp_ssl: true };

  test("a refused password fails the test, and fixing the same account passes it", async () => {
    const made = (await apiClient.createMailAccount({ address: "bo@shop.example.net", password: "wrong password", display_name: "", ...settings })) as Row;
    const failed = (await apiClient.testMailAccount(made.id)) as { imap: { ok: boolean; error: string } };
    expect(failed.imap).toMatchObject({ ok: false, error: expect.stringContaining("password") });
    await apiClient.updateMailAccount(made.id, { password: "app password", display_name: "", ...settings });
    expect(await apiClient.testMailAccount(made.id)).toMatchObject({ imap: { ok: true }, smtp: { ok: true } });
    const listed = ((await apiClient.listMailAccounts()) as { accounts: (Row & { last_test_ok: boolean })[] }).accounts;
    expect(listed.find((account) => account.id === made.id)?.last_test_ok).toBe(true);
  });

  test("a mailbox on an unreachable domain never passes its test", async () => {
    const made = (await apiClient.createMailAccount({ address: "bo@fail.example.net", password: "app password", display_name: "", ...settings, imap_host: "imap.fail.example.net" })) as Row;
    expect(await apiClient.testMailAccount(made.id)).toMatchObject({ imap: { ok: false }, smtp: { ok: false } });
  });

  test.each([
    ["gmail.com", "google", "imap.gmail.com"],
    ["outlook.com", "microsoft", "outlook.office365.com"],
    ["shop.example.net", null, "imap.shop.example.net"],
  ])("the settings of %s name provider %s and host %s", async (domain, provider, host) => {
    expect(await apiClient.mailAutoconfig(domain)).toMatchObject({ provider, imap: { host } });
  });

  test("a domain without settings is not found", async () => {
    await expect(apiClient.mailAutoconfig("unknown.example.net")).rejects.toMatchObject({ status: 404 });
  });

  test.each([
    [{ perms: ["send"], send_limit_per_day: 0 }],
    [{ perms: ["send"], send_limit_per_day: 501 }],
    [{ perms: ["delete"] }],
  ])("the grant %o is refused", async (grant) => {
    await expect(apiClient.setMailGrants("mail-imap", { "agent-forge": grant })).rejects.toMatchObject({ status: 422 });
  });
});

describe("files from a sign-in", () => {
  test("a new Drive sign-in makes one files system, however often it is asked", async () => {
    const start = (await apiClient.startConnection({ provider: "google", toolkit: "googledrive", replaces: null })) as { attempt_id: string };
    await apiClient.checkConnection(start.attempt_id);
    const { connection } = (await apiClient.checkConnection(start.attempt_id)) as { connection: Row };
    const made = (await apiClient.createFilesFromConnection(connection.id)) as Row & { url: string; connection_id: string };
    expect(made).toMatchObject({ url: "composio:googledrive", connection_id: connection.id });
    expect(((await apiClient.createFilesFromConnection(connection.id)) as Row).id).toBe(made.id);
    const servers = ((await apiClient.listMcpServers()) as { servers: { connection_id: string | null }[] }).servers;
    expect(servers.filter((server) => server.connection_id === connection.id)).toHaveLength(1);
    await expect(apiClient.createFilesFromConnection("conn-gmail")).rejects.toMatchObject({ status: 422 });
  });
});
