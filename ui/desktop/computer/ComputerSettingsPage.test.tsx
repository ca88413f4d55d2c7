import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { installFakePageBridge, type FakePageBridge } from "../../testing/fakePageBridge";
import { DesktopStatusContext, type AgentStatus } from "../status/desktopStatusContext";
import { setHome } from "../status/homePaths";
import type { RestartCoordinator } from "../status/restartCoordinatorContext";
import { SETUP_POLL_MS } from "./CatalogCard";
import { ComputerSettingsPage } from "./ComputerSettingsPage";
import { useVoiceEnrolment } from "./useVoiceEnrolment";
import { VoiceEnrolmentContext } from "./voiceEnrolmentContext";

let bridge: FakePageBridge;
let request: ReturnType<typeof vi.fn<(keys?: string[]) => void>>;
let restarts: RestartCoordinator;
beforeEach(() => {
  bridge = installFakePageBridge();
  request = vi.fn<(keys?: string[]) => void>();
  restarts = { state: { kind: "idle" }, request, applyNow: vi.fn() };
  setHome("/home/u");
});
afterEach(() => {
  cleanup();
  bridge.remove();
  setHome(undefined);
  vi.useRealTimers();
});

function Page({ status }: { status: AgentStatus }) {
  const enrolment = useVoiceEnrolment();
  return (
    <DesktopStatusContext.Provider value={{ connected: true, status }}>
      <VoiceEnrolmentContext.Provider value={enrolment}>
        <ComputerSettingsPage restarts={restarts} />
      </VoiceEnrolmentContext.Provider>
    </DesktopStatusContext.Provider>
  );
}

async function show(status: AgentStatus = {}) {
  render(<Page status={status} />);
  await act(async () => undefined);
}

const params = (op: string) => bridge.calls.filter((c) => c.command === "edge_call" && c.args.op === op).map((c) => c.args.params);

describe("folders", () => {
  test("name each conversation's stop button and release what it holds", async () => {
    bridge.op("folder.release", () => ({ ok: false }));
    await show({
      folders: [
        {
          path: "/home/u/src",
          holders: ["session:s1", "terminal:9", "session:s2"],
          held_by: [{ holder: "session:s1", home: false }],
        },
        { path: "/home/u", holders: ["session:s3"], held_by: [{ holder: "session:s3", home: true }] },
      ],
    });
    const buttons = screen.getAllByText("Stop lending");
    expect(buttons.map((button) => button.getAttribute("aria-label"))).toEqual([
      "Stop lending ~/src (added)",
      null,
      "Stop lending Home folder",
    ]);
    await act(async () => fireEvent.click(buttons[0]!));
    await act(async () => fireEvent.click(buttons[1]!));
    expect(params("folder.release")).toEqual([{ session_id: "s1", path: "/home/u/src" }, { session_id: "s2" }]);
    expect(screen.getByRole("alert").textContent).toBe("Couldn't stop lending that folder.");
  });
});

describe("local tools", () => {
  test("a refused server list shows only the intro and the agent's text", async () => {
    bridge.op("mcp.servers", () => ({ ok: false, error: "Tool servers are turned off." }));
    await show();
    expect(screen.getByText("Tool servers are turned off.")).toBeTruthy();
    expect(bridge.ops()).not.toContain("mcp.found");
    expect(bridge.ops()).not.toContain("mcp.catalog");
  });

  test("lists added and found servers, and adds a found one only through the consent command", async () => {
    bridge.op("mcp.servers", () => ({
      ok: true,
      servers: [{ name: "files", title: "Files", state: "ready", tool_count: 3 }],
      lends: { s1: ["files"], s2: ["other"] },
    }));
    bridge.op("mcp.found", () => ({
      ok: true,
      found: [
        { id: "f1", title: "Notes", app_title: "Notes App", kind: "local", added: false },
        { id: "f2", title: "Old", app_title: "X", kind: "local", added: true },
        { id: "f3", title: "Cloud", app_title: "Y", kind: "remote", added: false },
      ],
    }));
    bridge.command("mcp_change", () => ({ ok: true, cancelled: true }));
    await show();
    expect(screen.getByText("Works · 3 tools")).toBeTruthy();
    expect(screen.getByText("Lent to 1 conversation")).toBeTruthy();
    expect(screen.queryByText("Old")).toBeNull();
    expect(screen.queryByLabelText("Add Cloud")).toBeNull();
    await act(async () => fireEvent.click(screen.getByLabelText("Add Notes")));
    const changes = bridge.calls.filter((call) => call.command === "mcp_change");
    expect(changes.map((call) => call.args)).toEqual([{ op: "mcp.add", params: { found_id: "f1" } }]);
    expect(bridge.ops()).not.toContain("mcp.add");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  test("a catalog card in set-up links only https steps and stops polling once connected", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    bridge.op("mcp.catalog", () => ({
      ok: true,
      entries: [{ id: "browser", title: "Browser", blurb: "Uses your browser.", available: true, added: true }],
    }));
    let connected = false;
    bridge.op("mcp.setup", () => ({
      ok: true,
      connected,
      next_step: "Install the extension.",
      steps: [
        { id: "store", title: "Get the extension", done: false, url: "https://store.example/ext" },
        { id: "other", title: "Other page", done: false, url: "http://plain.example/" },
      ],
    }));
    await show();
    await act(async () => fireEvent.click(screen.getByLabelText("Set up Browser")));
    const links = screen.getAllByRole("link");
    expect(links.map((link) => link.getAttribute("href"))).toEqual(["https://store.example/ext"]);
    connected = true;
    await act(async () => await vi.advanceTimersByTimeAsync(SETUP_POLL_MS));
    expect(screen.getByText("Ready: lend it to a conversation from the chat.")).toBeTruthy();
    const polls = params("mcp.setup").length;
    await act(async () => await vi.advanceTimersByTimeAsync(SETUP_POLL_MS * 3));
    expect(params("mcp.setup").length).toBe(polls);
  });

  test("a catalog card keeps checking its set-up after a refused read, and shows only the newest read", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    bridge.op("mcp.catalog", () => ({
      ok: true,
      entries: [{ id: "browser", title: "Browser", blurb: "Uses your browser.", available: true, added: true }],
    }));
    const reads: ((reply: unknown) => void)[] = [];
    bridge.op("mcp.setup", () => new Promise((resolve) => reads.push(resolve)));
    const step = (title: string) => ({ ok: true, connected: false, steps: [{ id: "s", title, done: false }] });
    await show();
    await act(async () => fireEvent.click(screen.getByLabelText("Set up Browser")));
    await act(async () => reads[0]!({ ok: false, error: "The agent is busy." }));
    expect(screen.getByRole("alert").textContent).toBe("The agent is busy.");
    await act(async () => await vi.advanceTimersByTimeAsync(SETUP_POLL_MS * 2));
    expect(reads).toHaveLength(3);
    await act(async () => reads[2]!(step("Newest step")));
    await act(async () => reads[1]!(step("Older step")));
    expect(screen.getByText("Newest step")).toBeTruthy();
    expect(screen.queryByText("Older step")).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("the configuration editor", () => {
  const schema = [
    { key: "agent_name", kind: "text", group: "everyday", page: "Computer" },
    { key: "heartbeat_secs", kind: "number", group: "advanced", page: "Server" },
    { key: "api_key", kind: "secret", group: "advanced", page: "Inference" },
    { key: "voice_mode", kind: "combo", group: "everyday", page: "Voice", choices: ["ptt", "always"] },
  ];

  test("sends only the changed keys, keeps non-integer numbers as text, and asks for the restart the save names", async () => {
    bridge.op("config.get", () => ({
      ok: true,
      schema,
      values: { agent_name: "desk", heartbeat_secs: 30, api_key: { set: true }, voice_mode: "ptt" },
    }));
    bridge.command("config_save", () => ({ ok: true, restart: ["voice_mode"] }));
    await show();
    const headings = screen.getAllByRole("heading", { level: 3 }).map((heading) => heading.textContent);
    expect(headings.slice(0, 3)).toEqual(["This computer", "Folders", "Local tools"]);
    expect(headings).toContain("Voice");
    expect((screen.getByLabelText("Access key (SSH only)") as HTMLInputElement).placeholder).toBe("Saved: type to replace it");

    fireEvent.change(screen.getByLabelText("Check-in interval (seconds)"), { target: { value: "2.5" } });
    fireEvent.change(screen.getByLabelText("Access key (SSH only)"), { target: { value: "k" } });
    fireEvent.change(screen.getByLabelText("Access key (SSH only)"), { target: { value: "" } });
    fireEvent.change(screen.getByLabelText("Voice mode"), { target: { value: "always" } });
    fireEvent.change(screen.getByLabelText("This computer's name"), { target: { value: "desk" } });
    await act(async () => fireEvent.click(screen.getByText("Save")));
    const saves = bridge.calls.filter((call) => call.command === "config_save").map((call) => call.args);
    expect(saves).toEqual([{ changes: { heartbeat_secs: "2.5", voice_mode: "always" } }]);
    expect(request).toHaveBeenCalledWith(["voice_mode"]);
    expect(screen.getByRole("status").textContent).toBe("Saved.");
  });

  test("a declined save keeps the draft and shows nothing", async () => {
    bridge.op("config.get", () => ({ ok: true, schema, values: { agent_name: "desk" } }));
    bridge.command("config_save", () => ({ ok: true, cancelled: true }));
    await show();
    fireEvent.change(screen.getByLabelText("This computer's name"), { target: { value: "studio" } });
    await act(async () => fireEvent.click(screen.getByText("Save")));
    expect(screen.queryByRole("status")).toBeNull();
    expect((screen.getByText("Save") as HTMLButtonElement).disabled).toBe(false);
    expect((screen.getByLabelText("This computer's name") as HTMLInputElement).value).toBe("studio");
  });
});
