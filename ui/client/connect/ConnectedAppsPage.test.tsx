import { cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { apiClient } from "../api/apiClient";
import { PENDING_CONNECT_KEY } from "./pendingConnect";
import { useStandInServer } from "../../tools/ovra-server/testing/standInServer";
import { ConnectedAppsPage } from "./ConnectedAppsPage";
import { peekPendingSystem, setPendingSystem } from "./handOver";

// The Drive sign-in from the Connected apps tab against the stand-in server, in a page
// that, like the desktop window, never gets a popup. The stand-in turns a sign-in active at
// its second check, two real polls apart; the waits allow for a machine busy with the window
// tests.
const stand = useStandInServer({ clientTransport: true });
// Every answer comes from a real server over real sockets: on a machine busy with the other
// test groups it may take longer than the testing library's one second.
configure({ asyncUtilTimeout: 10000 });

const agents = [{ id: "agent-ovra", name: "Ovra", tool_allowlist: [] }];

beforeEach(() => {
  sessionStorage.clear();
  vi.spyOn(window, "open").mockReturnValue(null);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("a files sign-in without a popup", () => {
  test("offers the https sign-in link, keeps polling and opens the new system's setup", async () => {
    render(<ConnectedAppsPage agents={agents} agentsStatus="ready" retryAgents={() => {}} />);
    fireEvent.click(await screen.findByRole("button", { name: "Connect Google Drive" }));
    fireEvent.click(await screen.findByRole("button", { name: "Open Google sign-in" }));
    const link = await screen.findByRole("link", { name: "Open Google sign-in" });
    expect(link.getAttribute("href")).toMatch(/^https:\/\/accounts\.example\.com\//);
    expect(JSON.parse(sessionStorage.getItem(PENDING_CONNECT_KEY)!)).toMatchObject({ surface: "files", toolkit: "googledrive" });
    await waitFor(() => expect(screen.getByLabelText("Setup steps")).toBeTruthy(), { timeout: 20000 });
    expect(screen.queryByText("The sign-in window was closed before it finished.")).toBeNull();
    expect(sessionStorage.getItem(PENDING_CONNECT_KEY)).toBeNull();
    const servers = ((await apiClient.listMcpServers()) as { servers: { url: string; connection_id: string | null }[] }).servers;
    expect(servers.filter((server) => server.url === "composio:googledrive")).toHaveLength(2);
  }, 40000);

  test("a page reloaded while waiting comes back waiting and finishes", async () => {
    const page = render(<ConnectedAppsPage agents={agents} agentsStatus="ready" retryAgents={() => {}} />);
    fireEvent.click(await screen.findByRole("button", { name: "Connect Google Drive" }));
    fireEvent.click(await screen.findByRole("button", { name: "Open Google sign-in" }));
    await screen.findByRole("link", { name: "Open Google sign-in" });
    page.unmount();
    render(<ConnectedAppsPage agents={agents} agentsStatus="ready" retryAgents={() => {}} />);
    expect(await screen.findByText("Waiting for Google…")).toBeTruthy();
    await waitFor(() => expect(screen.getByLabelText("Setup steps")).toBeTruthy(), { timeout: 20000 });
  }, 40000);

  test("a files system that lost its access is reconnected on the same sign-in and refreshed", async () => {
    const listed = (await apiClient.listMcpServers()) as { servers: { id: string; connection: Record<string, unknown> | null }[] };
    const lost = listed.servers.map((server) => (server.id === "srv-drive" ? { ...server, connection: { ...server.connection, status: "needs_reconnect" } } : server));
    await stand.server.controls.reply({ operation: "listMcpServers", status: 200, body: { servers: lost }, times: 1 });
    render(<ConnectedAppsPage agents={agents} agentsStatus="ready" retryAgents={() => {}} />);
    fireEvent.click(await screen.findByRole("button", { name: /^Reconnect Google Drive/ }));
    expect(await screen.findByRole("heading", { name: "Reconnect ana@example.org" })).toBeTruthy();
    await stand.server.controls.call("POST", "/received/clear");
    fireEvent.click(screen.getByRole("button", { name: "Open Google sign-in" }));
    await waitFor(async () => {
      const operations = (await stand.server.controls.received()).requests.map((request) => request.operation);
      expect(operations).toContain("refreshMcpServer");
    }, { timeout: 20000 });
    const requests = (await stand.server.controls.received()).requests;
    expect(requests.find((request) => request.operation === "startConnection")?.body).toMatchObject({ replaces: "conn-drive" });
    expect(requests.some((request) => request.operation === "createFilesFromConnection")).toBe(false);
    await waitFor(() => expect(screen.queryByRole("heading", { name: "Reconnect ana@example.org" })).toBeNull());
  }, 40000);
});

describe("the list", () => {
  test("shows each system with who may use it, and opens the system a notice handed over once", async () => {
    setPendingSystem("srv-tracker");
    const page = render(<ConnectedAppsPage agents={agents} agentsStatus="ready" retryAgents={() => {}} />);
    expect(await screen.findByRole("heading", { name: "Tracker" })).toBeTruthy();
    expect(peekPendingSystem()).toBeNull();
    page.unmount();
    render(<ConnectedAppsPage agents={agents} agentsStatus="ready" retryAgents={() => {}} />);
    const drive = (await screen.findByText("Google Drive · ana@example.org")).closest("li")!;
    await waitFor(() => expect(drive.querySelector(".tool-servers__status")?.textContent).toBe("Working · Ovra: does what you ask"));
  }, 15000);
});
