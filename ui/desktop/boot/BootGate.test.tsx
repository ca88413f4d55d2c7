import { act, fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { beforeEach, describe, expect, test, vi } from "vitest";
import { installFakePageBridge } from "../../testing/fakePageBridge";
import { freshEachTest } from "../../testing/freshEachTest";
import { BootGate } from "./BootGate";
import type { PortableBoot } from "./pageGlobal";
import { ADDRESS_WAIT_MS, ADDRESS_WAIT_TRIES, waitForServer } from "./waitForServer";

const bridge = freshEachTest(installFakePageBridge, { fakeTimers: true });
beforeEach(() => {
  document.documentElement.setAttribute("lang", "en");
});

const advance = (ms: number) => act(async () => await vi.advanceTimersByTimeAsync(ms));
const FRESH: PortableBoot = { profile: "fresh", context: null, previous: null };

function showGate(boot: PortableBoot = FRESH) {
  return render(
    <StrictMode>
      <BootGate boot={boot} />
    </StrictMode>,
  );
}

function review(text: string) {
  fireEvent.change(screen.getByLabelText("Ovra address"), { target: { value: text } });
  fireEvent.click(screen.getByRole("button", { name: "Review address" }));
}

/** An agent that serves `address` once the setup has been committed. */
function servingAgent(address: string) {
  bridge.op("status", () => ({ ok: true, restart_pending: [], busy: [] }));
  bridge.op("config.get", () => ({ ok: true, values: { ovra_api: address } }));
}

const setupCalls = () => bridge.calls.filter((call) => call.command === "config_save").map((call) => call.args);

describe("the installer confirmation", () => {
  test("refuses an address with a port, then reviews a loosely typed one to its origin and sets it up", async () => {
    showGate();
    expect(screen.getByRole("heading").textContent).toBe("Enter your Ovra address");
    review("https://ovra.example.com:8443/api");
    expect(screen.getByRole("alert").textContent).toBe("Enter an HTTPS address without a code or extra path.");
    expect(screen.getByLabelText("Ovra address").getAttribute("aria-invalid")).toBe("true");
    fireEvent.change(screen.getByLabelText("Ovra address"), { target: { value: "HTTPS://Ovra.Example.COM/api/" } });
    expect(screen.getByLabelText("Ovra address").getAttribute("aria-invalid")).toBeNull();
    review("HTTPS://Ovra.Example.COM/api/");

    expect(screen.getByRole("heading").textContent).toBe("Set up Ovra on this computer");
    expect(screen.getByText("ovra.example.com").tagName).toBe("BDI");
    expect(screen.getByText("https://ovra.example.com")).toBeTruthy();
    expect(document.activeElement?.textContent).toBe("Continue");

    let answer!: (reply: unknown) => void;
    bridge.command("config_save", () => new Promise((done) => (answer = done)));
    servingAgent("https://ovra.example.com/api");
    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    expect(screen.getByText("Preparing Ovra…")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Change address" })).toHaveProperty("disabled", true);
    expect(setupCalls()).toEqual([{ changes: { ovra_api: "https://ovra.example.com/api" }, setupLanguage: "en" }]);
    await act(async () => answer({ committed: true, ok: true }));
    await advance(0);
    // The gate has handed over to the desktop root.
    expect(document.querySelector(".installer")).toBeNull();
  });

  test("a declined question brings the card back unchanged; the edit button returns to the form", async () => {
    bridge.command("config_save", () => ({ cancelled: true, ok: false }));
    showGate({ profile: "fresh", context: null, previous: "https://old.example.org/api" });
    expect((screen.getByLabelText("Ovra address") as HTMLInputElement).value).toBe("https://old.example.org");
    review("https://ovra.example.com");
    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    await advance(0);
    expect(screen.getByText("https://ovra.example.com")).toBeTruthy();
    expect(document.activeElement?.textContent).toBe("Continue");
    expect(setupCalls()[0]).toEqual({
      changes: { ovra_api: "https://ovra.example.com/api" },
      setupLanguage: "en",
      setupPrevious: "https://old.example.org/api",
    });
    fireEvent.click(screen.getByRole("button", { name: "Change address" }));
    expect(screen.getByRole("heading").textContent).toBe("Enter your Ovra address");
  });

  test.each<[string, () => unknown, boolean]>([
    ["a refused setup", () => ({ ok: false }), false],
    ["a rejected call", () => Promise.reject(new Error("no")), false],
    ["a commit whose agent did not start", () => ({ committed: true, ok: false }), false],
    ["an agent that never serves the address", () => ({ committed: true, ok: true }), true],
  ])("%s turns the installer into the close-and-reopen text", async (_name, reply, waits) => {
    bridge.command("config_save", reply);
    servingAgent("https://other.example.com/api");
    showGate();
    review("https://ovra.example.com");
    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    await advance(waits ? ADDRESS_WAIT_TRIES * ADDRESS_WAIT_MS : 0);
    expect(screen.getByRole("status").textContent).toBe(
      "We couldn’t check your current setup. Close Ovra and open it again.",
    );
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  test("an unreadable setup shows only the close-and-reopen text, in the document's language", () => {
    document.documentElement.setAttribute("lang", "es");
    showGate({ profile: "unknown", context: null, previous: null });
    expect(screen.getByRole("heading").textContent).toBe("Configura Ovra en esta computadora");
    expect(screen.getByRole("status").textContent).toContain("No pudimos revisar tu configuración.");
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  test("an existing setup goes straight to the desktop root", async () => {
    showGate({ profile: "existing", context: null, previous: null });
    await advance(0);
    expect(document.querySelector(".installer")).toBeNull();
    expect(bridge.calls.some((call) => call.command === "config_save")).toBe(false);
  });
});

describe("waiting for the agent to serve the new address", () => {
  test.each<[string, () => unknown, () => unknown]>([
    ["the address still waiting for a restart", () => ({ ok: true, restart_pending: ["ovra_api"] }), () => ({ ok: true, values: { ovra_api: "https://a.example/api" } })],
    ["no pending list", () => ({ ok: true }), () => ({ ok: true, values: { ovra_api: "https://a.example/api" } })],
    ["another address", () => ({ ok: true, restart_pending: [] }), () => ({ ok: true, values: { ovra_api: "https://b.example/api" } })],
    ["a refused status", () => ({ ok: false, restart_pending: [] }), () => ({ ok: true, values: { ovra_api: "https://a.example/api" } })],
  ])("gives up after the last try with %s", async (_name, status, config) => {
    bridge.op("status", status);
    bridge.op("config.get", config);
    let result: boolean | undefined;
    void waitForServer("https://a.example/api").then((done) => (result = done));
    await advance((ADDRESS_WAIT_TRIES - 1) * ADDRESS_WAIT_MS);
    expect(result).toBeUndefined();
    await advance(ADDRESS_WAIT_MS);
    expect(result).toBe(false);
    expect(bridge.ops().filter((op) => op === "status")).toHaveLength(ADDRESS_WAIT_TRIES);
  });

  test("succeeds as soon as the agent serves the address", async () => {
    let tries = 0;
    bridge.op("status", () => ({ ok: true, restart_pending: ++tries < 3 ? ["ovra_api"] : [] }));
    bridge.op("config.get", () => ({ ok: true, values: { ovra_api: "https://a.example/api" } }));
    let result: boolean | undefined;
    void waitForServer("https://a.example/api").then((done) => (result = done));
    await advance(2 * ADDRESS_WAIT_MS);
    expect(result).toBe(true);
    expect(tries).toBe(3);
  });
});
