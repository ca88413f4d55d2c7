import { cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { useStandInServer } from "../../tools/ovra-server/testing/standInServer";
import { MailSettings } from "./MailSettings";

// The Email tab against the stand-in server, in a page that, like the desktop window,
// never gets a popup. The stand-in turns a sign-in active at its second check, two real
// polls apart; the waits allow for a machine busy with the window tests.
const stand = useStandInServer({ clientTransport: true });
// Every answer comes from a real server over real sockets: on a machine busy with the other
// test groups it may take longer than the testing library's one second.
configure({ asyncUtilTimeout: 10000 });

const agents = [
  { id: "agent-ovra", name: "Ovra", is_default: true },
  { id: "agent-scout", name: "Scout" },
];

beforeEach(() => {
  sessionStorage.clear();
  vi.spyOn(window, "open").mockReturnValue(null);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const operations = async () => (await stand.server.controls.received()).requests.map((request) => `${request.method} ${request.operation}`);
const writes = async () => (await operations()).filter((operation) => !operation.startsWith("GET "));

describe("adding a mailbox", () => {
  test("a Google sign-in makes its mailbox once, though both its step and its end ask, and lists it", async () => {
    render(<MailSettings agents={agents} reportError={() => {}} />);
    fireEvent.click(await screen.findByRole("button", { name: "Connect Google email" }));
    fireEvent.click(await screen.findByRole("button", { name: "Open Google sign-in" }));
    expect(await screen.findByText("Email connected", undefined, { timeout: 20000 })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Skip calendar for now" }));
    fireEvent.click(screen.getByRole("button", { name: "Skip files for now" }));
    await waitFor(() => expect(screen.getAllByRole("article")).toHaveLength(3));
    expect((await operations()).filter((operation) => operation === "POST createMailFromConnection")).toHaveLength(1);
  }, 40000);

  test("a domain that signs in with Google turns the form to the sign-in and forgets the typed password", async () => {
    render(<MailSettings agents={agents} reportError={() => {}} />);
    await screen.findByRole("button", { name: "Connect Google email" });
    fireEvent.click(screen.getByRole("button", { name: "Connect other email" }));
    const address = screen.getByLabelText("Email address");
    fireEvent.change(address, { target: { value: "bo@gmail.com" } });
    fireEvent.change(screen.getByLabelText("Password"), { target: { value: "secret" } });
    fireEvent.blur(address);
    fireEvent.click(await screen.findByRole("button", { name: "Use server settings instead" }));
    expect((screen.getByLabelText("Email address") as HTMLInputElement).value).toBe("bo@gmail.com");
    expect((screen.getByLabelText("Password") as HTMLInputElement).value).toBe("");
    const query = (await stand.server.controls.received()).requests.find((request) => request.operation === "mailAutoconfig")?.query;
    expect(query).toBe("domain=gmail.com");
  });

  test("an address that signs in with Google, signed in as another account, says which one the agents use", async () => {
    render(<MailSettings agents={agents} reportError={() => {}} />);
    await screen.findByRole("button", { name: "Connect Google email" });
    fireEvent.click(screen.getByRole("button", { name: "Connect other email" }));
    const address = await screen.findByLabelText("Email address");
    fireEvent.change(address, { target: { value: "bo@gmail.com" } });
    fireEvent.blur(address);
    fireEvent.click(await screen.findByRole("button", { name: "Open Google sign-in" }));
    await screen.findByText("Email connected", undefined, { timeout: 20000 });
    fireEvent.click(screen.getByRole("button", { name: "Skip calendar for now" }));
    fireEvent.click(screen.getByRole("button", { name: "Skip files for now" }));
    expect(await screen.findByText("Connected as ana@example.org — that's the account you signed in with, so it's the one your agents will use.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    await waitFor(() => expect(screen.getAllByRole("article")).toHaveLength(3));
  }, 40000);

  test("a failed test and Retry update the same account, and Cancel deletes it", async () => {
    render(<MailSettings agents={agents} reportError={() => {}} />);
    await screen.findByRole("button", { name: "Connect Google email" });
    fireEvent.click(screen.getByRole("button", { name: "Connect other email" }));
    const address = screen.getByLabelText("Email address");
    fireEvent.change(address, { target: { value: "bo@shop.example.net" } });
    fireEvent.blur(address);
    await screen.findByText(/imap\.shop\.example\.net:993/);
    fireEvent.change(screen.getByLabelText("Password"), { target: { value: "wrong password" } });
    await stand.server.controls.call("POST", "/received/clear");
    fireEvent.click(screen.getByRole("button", { name: "Test & save" }));
    fireEvent.click(await screen.findByRole("button", { name: "Retry test" }));
    await waitFor(async () => expect((await writes()).filter((operation) => operation === "POST testMailAccount")).toHaveLength(2));
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await waitFor(async () => expect(await writes()).toContain("DELETE deleteMailAccount"));
    expect(await writes()).toEqual(["POST createMailAccount", "POST testMailAccount", "PATCH updateMailAccount", "POST testMailAccount", "DELETE deleteMailAccount"]);
  });

  test("an account whose cleanup delete fails is reported, not left behind in silence", async () => {
    const reportError = vi.fn();
    render(<MailSettings agents={agents} reportError={reportError} />);
    fireEvent.click(await screen.findByRole("button", { name: "Connect other email" }));
    const address = await screen.findByLabelText("Email address");
    fireEvent.change(address, { target: { value: "bo@fail.example.net" } });
    fireEvent.blur(address);
    await screen.findByLabelText("IMAP host");
    fireEvent.change(screen.getByLabelText("Password"), { target: { value: "app password" } });
    fireEvent.click(screen.getByRole("button", { name: "Test & save" }));
    await screen.findByRole("button", { name: "Retry test" });
    await stand.server.controls.reply({ operation: "deleteMailAccount", status: 500, body: { detail: "disk full" } });
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await waitFor(() =>
      expect(reportError).toHaveBeenCalledWith("Ovra couldn't remove bo@fail.example.net, which this form added earlier. It is still in your list: remove it there."),
    );
  });
});

test("a send limit is committed within its range, and an unchanged one sends nothing", async () => {
  render(<MailSettings agents={agents} reportError={() => {}} />);
  const card = within(await screen.findByRole("article", { name: "ana@example.org" }));
  const limit = card.getByLabelText("Sends a day for Ovra");
  fireEvent.change(limit, { target: { value: "20" } });
  fireEvent.blur(limit);
  fireEvent.change(limit, { target: { value: "900" } });
  fireEvent.keyDown(limit, { key: "Enter" });
  await waitFor(async () => expect(await writes()).toEqual(["PUT setMailGrants"]));
  const body = (await stand.server.controls.received()).requests.find((request) => request.operation === "setMailGrants")?.body as Record<string, { send_limit_per_day: number }>;
  expect(body["agent-ovra"]?.send_limit_per_day).toBe(500);
  expect(Object.keys(body).sort()).toEqual(["agent-ovra", "agent-scout"]);
});

test("an email service that is turned off says so instead of the tab", async () => {
  await stand.server.controls.reply({ operation: "listMailAccounts", status: 503, body: { detail: "mail is off" } });
  render(<MailSettings agents={agents} reportError={() => {}} />);
  expect(await screen.findByText("Email is turned off on this server. Ask your Ovra administrator to turn it on.")).toBeTruthy();
});
