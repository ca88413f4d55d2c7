import { cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { useStandInServer } from "../../tools/ovra-server/testing/standInServer";
import { CalendarSettings } from "./CalendarSettings";
import { peekPendingSettingsTarget, setPendingSettingsTarget } from "./handOver";

// The Calendar tab against the stand-in server.
const stand = useStandInServer({ clientTransport: true });
// Every answer comes from a real server over real sockets: on a machine busy with the other
// test groups it may take longer than the testing library's one second.
configure({ asyncUtilTimeout: 10000 });

const agents = [
  { id: "agent-ovra", name: "Ovra" },
  { id: "agent-scout", name: "Scout" },
];

beforeEach(() => sessionStorage.clear());
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const received = async (operation: string) => (await stand.server.controls.received()).requests.filter((request) => request.operation === operation);

test("an account named by its address shows its host, and unticking an agent's last permission leaves it out", async () => {
  render(<CalendarSettings agents={agents} reportError={() => {}} />);
  expect(await screen.findByRole("article", { name: "cloud.example.net" })).toBeTruthy();
  const google = within(await screen.findByRole("article", { name: "Google Calendar" }));
  expect(await google.findByText("Agents use 2 of 3 calendars: Ana, Family")).toBeTruthy();
  const scoutSees = await google.findByRole("checkbox", { name: "Scout can see this calendar" });
  await waitFor(() => expect((scoutSees as HTMLInputElement).checked).toBe(true));
  fireEvent.click(scoutSees);
  await waitFor(async () => expect(await received("setCalendarGrants")).toHaveLength(1));
  expect((await received("setCalendarGrants"))[0]!.body).toEqual({ "agent-ovra": ["read", "create", "modify"] });
});

test("a Google Calendar sign-in becomes a calendar account", async () => {
  vi.spyOn(window, "open").mockReturnValue(null);
  render(<CalendarSettings agents={agents} reportError={() => {}} />);
  fireEvent.click(await screen.findByRole("button", { name: "Connect Google Calendar" }));
  fireEvent.click(await screen.findByRole("button", { name: "Open Google sign-in" }));
  await waitFor(() => expect(screen.getAllByRole("article", { name: "Google Calendar" })).toHaveLength(2), { timeout: 20000 });
  expect((await received("createCalendarFromConnection"))[0]!.body).toEqual({ connection_id: expect.stringMatching(/^conn-/), display_name: null });
}, 40000);

test.each([
  ["https://fail.example.net/dav", "Could not connect. Check the server address and sign-in details, then try again."],
  ["ftp://cloud.example.net/dav", "Use HTTP or HTTPS for the CalDAV server address."],
])("a CalDAV server at %s is refused with %s", async (url, text) => {
  render(<CalendarSettings agents={agents} reportError={() => {}} />);
  fireEvent.click(await screen.findByRole("button", { name: "Connect other calendar" }));
  fireEvent.change(screen.getByLabelText("Server URL"), { target: { value: url } });
  fireEvent.change(screen.getByLabelText("Username"), { target: { value: "ana" } });
  fireEvent.change(screen.getByLabelText("App password"), { target: { value: "app password" } });
  fireEvent.click(screen.getByRole("button", { name: "Connect" }));
  expect(await screen.findByText(text)).toBeTruthy();
  expect((await received("connectCalendarAccount"))[0]!.body).toMatchObject({ display_name: new URL(url).hostname, server_url: url });
});

test("removing a sign-in's calendar takes what hangs on the sign-in, and says when a list could not be read", async () => {
  await stand.server.controls.reply({ operation: "listMcpServers", status: 500, body: { detail: "down" }, times: 1 });
  render(<CalendarSettings agents={agents} reportError={() => {}} />);
  const google = within(await screen.findByRole("article", { name: "Google Calendar" }));
  fireEvent.click(google.getByRole("button", { name: "Remove…" }));
  const question = within(await screen.findByRole("alertdialog"));
  expect(question.getByText("It also goes from Email.")).toBeTruthy();
  expect(question.getByText(/couldn't read everything that uses this sign-in/)).toBeTruthy();
  expect(document.activeElement).toBe(question.getByRole("button", { name: "Cancel" }));
  fireEvent.click(question.getByRole("button", { name: "Remove" }));
  await waitFor(() => expect(screen.queryByRole("article", { name: "Google Calendar" })).toBeNull());
  const removed = (await stand.server.controls.received()).requests.filter((request) => request.method === "DELETE").map((request) => request.path);
  expect(removed).toEqual(["/api/calendar/accounts/cal-google", "/api/mail/accounts/mail-gmail"]);
});

test("a failed removal says so, reads the tab again and keeps the question open to try again", async () => {
  await stand.server.controls.reply({ operation: "deleteCalendarAccount", status: 500, body: { detail: "down" }, times: 1 });
  const reportError = vi.fn();
  render(<CalendarSettings agents={agents} reportError={reportError} />);
  const dav = within(await screen.findByRole("article", { name: "cloud.example.net" }));
  await waitFor(async () => expect(await received("listCalendarAccounts")).toHaveLength(1));
  fireEvent.click(dav.getByRole("button", { name: "Remove…" }));
  fireEvent.click(within(await dav.findByRole("alertdialog")).getByRole("button", { name: "Remove" }));
  await waitFor(() => expect(reportError).toHaveBeenCalledWith("Couldn't remove cloud.example.net. Check the account and try again."));
  await waitFor(async () => expect(await received("listCalendarAccounts")).toHaveLength(2));
  fireEvent.click(within(await dav.findByRole("alertdialog")).getByRole("button", { name: "Remove" }));
  await waitFor(() => expect(screen.queryByRole("article", { name: "cloud.example.net" })).toBeNull());
});

test("calendars that are turned off on the server say so instead of the tab", async () => {
  await stand.server.controls.reply({ operation: "listCalendarAccounts", status: 503, body: { detail: "off" } });
  render(<CalendarSettings agents={agents} reportError={() => {}} />);
  expect(await screen.findByText("Calendar connections aren't enabled on this Ovra.")).toBeTruthy();
});

test("a reconnect a notice handed over opens by itself on the account of that sign-in", async () => {
  await stand.server.controls.reply({
    operation: "listConnections",
    status: 200,
    body: { connections: [{ id: "conn-gcal", provider: "google", toolkit: "googlecalendar", address: "ana@example.org", status: "needs_reconnect" }] },
  });
  setPendingSettingsTarget({ tab: "calendar", connectionId: "conn-gcal", provider: "google" });
  render(<CalendarSettings agents={agents} reportError={() => {}} />);
  expect(await screen.findByRole("heading", { name: "Reconnect ana@example.org" })).toBeTruthy();
  expect(screen.getByText("Ovra lost access to this calendar. Sign in again with the same account to keep it working.")).toBeTruthy();
  expect(peekPendingSettingsTarget()).toBeNull();
});

test("permissions cannot be ticked before they are read, so a tick never overwrites what the server holds", async () => {
  await stand.server.controls.reply({ operation: "getCalendarGrants", path: "/api/calendar/accounts/cal-google/grants", hold: true, times: 1 });
  render(<CalendarSettings agents={agents} reportError={() => {}} />);
  const google = within(await screen.findByRole("article", { name: "Google Calendar" }));
  const scoutAdds = (await google.findByRole("checkbox", { name: "Scout can add events" })) as HTMLInputElement;
  expect(scoutAdds.disabled).toBe(true);
  await stand.server.controls.call("POST", "/release", {});
  await waitFor(() => expect(scoutAdds.disabled).toBe(false));
  fireEvent.click(scoutAdds);
  await waitFor(async () => expect(await received("setCalendarGrants")).toHaveLength(1));
  expect((await received("setCalendarGrants"))[0]!.body).toMatchObject({ "agent-scout": ["read", "create"] });
});
