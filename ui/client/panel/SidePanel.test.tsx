import { act, cleanup, fireEvent, render, renderHook, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { ApiError, UploadError } from "../api/errors";
import type { HostTab } from "../shell/shellHost";
import type { PanelTarget } from "./panelTabs";
import { SidePanel, type SidePanelProps } from "./SidePanel";
import { fakePanelApi, type FakePanelApi } from "./testing/fakePanelApi";
import { usePulse } from "./usePulse";

const dm: PanelTarget = { kind: "dm", sessionId: "s1", agentId: "a1" };
const channel: PanelTarget = { kind: "channel", channelId: "c1", threadId: "t1" };

function renderPanel(fake: FakePanelApi, props: Partial<SidePanelProps> = {}) {
  return render(<SidePanel api={fake.api} target={dm} width={340} onWidth={() => undefined} onClose={() => undefined} {...props} />);
}

const tab = (key: string) => document.querySelector(`.side-panel__tab[data-tab="${key}"]`) as HTMLElement;

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const NOTES = [
  "# Plan",
  "",
  '<img src="x" onerror="window.__pwned = true">',
  "",
  "[open me](javascript:window.__pwned=true) and [docs](https://example.org/docs)",
].join("\n");

test("a workspace's Markdown file shows under the feed's rules: raw HTML as text, only web links followed", async () => {
  const { container } = renderPanel(fakePanelApi({ getFileContent: () => ({ path: "notes.md", content: NOTES }) }));
  fireEvent.click(await screen.findByText("notes.md"));
  await waitFor(() => expect(container.querySelector(".file-viewer__markdown h1")?.textContent).toBe("Plan"));
  const viewer = container.querySelector(".file-viewer__markdown")!;
  expect(viewer.querySelector("img")).toBeNull();
  expect(viewer.textContent).toContain('<img src="x"');
  const links = [...viewer.querySelectorAll("a")].map((link) => link.getAttribute("href"));
  expect(links).toEqual(["https://example.org/docs"]);
});

test.each([
  ["answered", true],
  ["failing", false],
])("a slow read of one file, %s late, never replaces another file opened since", async (_how, answers) => {
  let answerA: (reply: unknown) => void = () => undefined;
  const fake = fakePanelApi({
    getWorkspaceDir: () => [
      { name: "a.txt", path: "a.txt", is_dir: false },
      { name: "b.txt", path: "b.txt", is_dir: false },
    ],
    getFileContent: (_session: never, path: never) =>
      path === "a.txt" ? new Promise((resolve, reject) => (answerA = answers ? resolve : reject)) : { path, content: "content of b" },
  });
  const { container } = renderPanel(fake);
  fireEvent.click(await screen.findByText("a.txt"));
  fireEvent.click(container.querySelector(".file-viewer__back")!);
  fireEvent.click(await screen.findByText("b.txt"));
  await screen.findByText("content of b");
  await act(async () => answerA({ path: "a.txt", content: "content of a" }));
  expect(container.querySelector(".file-viewer")?.getAttribute("data-path")).toBe("b.txt");
  expect(container.querySelector(".file-viewer__text")?.textContent).toBe("content of b");
});

describe("the Context tab", () => {
  test("a context that fails to load is empty; a long text is marked yet saved; a failed save keeps the edits", async () => {
    const fake = fakePanelApi({
      getThreadContext: () => {
        throw new ApiError("500", 500);
      },
      setThreadContext: () => {
        throw new ApiError("500", 500);
      },
    });
    renderPanel(fake);
    fireEvent.click(tab("context"));
    const text = (await screen.findByPlaceholderText("Standing instructions for this conversation…")) as HTMLTextAreaElement;
    expect(text.value).toBe("");
    expect(screen.getByText(/None yet\. Open the/).textContent).toContain("Home");
    const save = screen.getByRole("button", { name: "Save instructions" }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);

    const long = "x".repeat(20_001);
    fireEvent.change(text, { target: { value: long } });
    const counter = screen.getByText("20,001 / 20,000 chars");
    expect(counter.classList.contains("is-over")).toBe(true);
    expect(save.disabled).toBe(false);
    fireEvent.click(save);
    await waitFor(() => expect(fake.callsOf("setThreadContext")).toHaveLength(1));
    await screen.findByRole("button", { name: "Save instructions" });
    expect(text.value).toBe(long);
    expect((screen.getByRole("button", { name: "Save instructions" }) as HTMLButtonElement).disabled).toBe(false);
    expect(fake.callsOf("setThreadContext")).toEqual([["s1", { instructions: long, files: [] }]]);

    fake.answer("setThreadContext", (_id: never, body: never) => body);
    fireEvent.click(screen.getByRole("button", { name: "Save instructions" }));
    expect(((await screen.findByRole("button", { name: "Saved" })) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText("20,001 / 20,000 chars").classList.contains("is-over")).toBe(true);
  });

  test("the star on a channel's file attaches it at once, and its chip detaches it", async () => {
    const fake = fakePanelApi({ getThreadContext: () => ({ instructions: "Saved text", files: ["old.txt"] }) });
    renderPanel(fake, { target: channel });
    const star = await screen.findByRole("button", { name: "Attach to thread context" });
    // Edits that were not saved stay out of what the star saves.
    fireEvent.click(tab("context"));
    fireEvent.change(await screen.findByDisplayValue("Saved text"), { target: { value: "Half an edit" } });
    fireEvent.click(tab("files"));
    fireEvent.click(await screen.findByRole("button", { name: "Attach to thread context" }));
    await screen.findByRole("button", { name: "Detach from thread context" });
    expect(fake.callsOf("setThreadContext")).toEqual([["t1", { instructions: "Saved text", files: ["old.txt", "brief.txt"] }]]);
    expect(star).toBeDefined();

    fireEvent.click(tab("context"));
    expect(screen.getByDisplayValue("Half an edit")).toBeDefined();
    fireEvent.click(screen.getByRole("button", { name: "Detach old.txt" }));
    await waitFor(() => expect(document.querySelector('.panel-chip[data-path="old.txt"]')).toBeNull());
    expect(fake.callsOf("setThreadContext")[1]).toEqual(["t1", { instructions: "Saved text", files: ["brief.txt"] }]);
  });
});

describe("the Pulse tab", () => {
  test("loads when opened, saves only once changed, and sends an invalid cadence as hourly", async () => {
    const fake = fakePanelApi();
    renderPanel(fake, { target: channel });
    expect(fake.callsOf("getHeartbeat")).toEqual([]);
    fireEvent.click(tab("heartbeat"));
    await screen.findByText("never run");
    screen.getByText(/posted to the thread/);
    expect(screen.queryByRole("button", { name: "Save" })).toBeNull();
    fireEvent.change(document.querySelector(".panel-pulse__probe")!, { target: { value: "file" } });
    expect(screen.getByPlaceholderText("status/board.json")).toBeDefined();
    fireEvent.change(document.querySelector(".panel-pulse__cadence")!, { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.queryByRole("button", { name: "Save" })).toBeNull());
    expect(fake.callsOf("setHeartbeat")).toEqual([["t1", { enabled: false, cadence_minutes: 60, probe: { type: "file", value: "" }, post_on: "change" }]]);
  });

  test("a save answered after the panel moved to another thread leaves that thread's pulse alone", async () => {
    let answer: (reply: unknown) => void = () => undefined;
    const fake = fakePanelApi({ setHeartbeat: () => new Promise((resolve) => (answer = resolve)) });
    const { result, rerender } = renderHook(({ threadId, wanted }) => usePulse(fake.api, threadId, wanted), {
      initialProps: { threadId: "t1", wanted: true },
    });
    await waitFor(() => expect(result.current.draft).not.toBeNull());
    act(() => result.current.edit({ probeValue: "check t1" }));
    act(() => result.current.save());
    // The person leaves the Pulse tab, then opens thread t2.
    rerender({ threadId: "t2", wanted: false });
    const before = { draft: result.current.draft, saved: result.current.saved };
    await act(async () => answer({ enabled: true, cadence_minutes: 30, probe: { type: "http", value: "check t1" }, post_on: "always" }));
    expect({ draft: result.current.draft, saved: result.current.saved }).toEqual(before);
    expect(result.current.saveState).not.toBe("saved");
  });
});

describe("the Notified tab", () => {
  test("muting from everyone starts from all members, each change tells the shell, and the default comes back with clear", async () => {
    const fake = fakePanelApi();
    const changed = vi.fn();
    const agents = [
      { id: "agent-ovra", name: "Ovra" },
      { id: "agent-scout", name: "Scout" },
    ];
    renderPanel(fake, { target: channel, agents, onMembersChanged: changed });
    fireEvent.click(tab("notified"));
    await screen.findByText("Everyone participates");
    expect(screen.queryByText("Restore default (everyone)")).toBeNull();
    const scout = () => within(document.querySelector('[data-agent="agent-scout"]') as HTMLElement);
    expect(scout().getByText("Scout")).toBeDefined();
    fireEvent.click(scout().getByRole("button", { name: "Mute in this thread" }));
    await scout().findByRole("button", { name: "Notify in this thread" });
    expect(fake.callsOf("setThreadNotified")).toEqual([["c1", "t1", ["agent-ovra"], "set"]]);
    expect(changed).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: "Restore default (everyone)" }));
    await screen.findByText("Everyone participates");
    expect(fake.callsOf("setThreadNotified")[1]).toEqual(["c1", "t1", [], "clear"]);
    expect(changed).toHaveBeenCalledTimes(2);
  });

  test("a channel without members says where to add them", async () => {
    renderPanel(fakePanelApi({ getThreadNotified: () => ({ notified: null, members: [] }) }), { target: channel });
    fireEvent.click(tab("notified"));
    await screen.findByText("No channel members yet. Add members in the channel settings.");
  });
});

describe("the Files tab's actions", () => {
  test("a blank folder name cancels; a name creates the folder and reads the tree again", async () => {
    const fake = fakePanelApi();
    renderPanel(fake);
    await screen.findByText("notes.md");
    const prompt = vi.spyOn(window, "prompt").mockReturnValueOnce("   ").mockReturnValueOnce(" docs ");
    fireEvent.click(screen.getByRole("button", { name: "New folder" }));
    expect(prompt).toHaveBeenCalledWith('New folder name (e.g. "docs" or "src/utils")');
    expect(fake.callsOf("createDirectory")).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "New folder" }));
    await waitFor(() => expect(fake.callsOf("getWorkspaceDir")).toHaveLength(2));
    expect(fake.callsOf("createDirectory")).toEqual([["s1", "docs"]]);
  });

  test("deleting asks first and does nothing when declined", async () => {
    const fake = fakePanelApi();
    renderPanel(fake, { target: channel });
    await screen.findByText("brief.txt");
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    fireEvent.click(screen.getByRole("button", { name: "Delete brief.txt" }));
    expect(confirm).toHaveBeenCalledWith('Delete "brief.txt"? This can\'t be undone.');
    expect(fake.callsOf("deleteChannelFile")).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Delete brief.txt" }));
    await waitFor(() => expect(fake.callsOf("getChannelDir")).toHaveLength(2));
    expect(fake.callsOf("deleteChannelFile")).toEqual([["c1", "brief.txt"]]);
  });

  test("three files refused as too large report their total, and the tree is not read again", async () => {
    const fake = fakePanelApi({
      uploadFiles: () => {
        throw new UploadError("Payload Too Large", 413);
      },
    });
    renderPanel(fake);
    await screen.findByText("notes.md");
    const MB = 1024 * 1024;
    const files = [20, 20, 20].map((size, index) => new File([new Uint8Array(size * MB)], `part${index}.bin`));
    fireEvent.change(document.querySelector(".files__picker")!, { target: { files } });
    const notice = await screen.findByText("Upload rejected: 3 files totalling 60.0 MB, which is more than the server accepts. Try fewer at a time.");
    expect(notice.classList.contains("is-error")).toBe(true);
    expect(fake.callsOf("getWorkspaceDir")).toHaveLength(1);
    fireEvent.click(notice);
    expect(screen.queryByText(/Upload rejected/)).toBeNull();
  });

  test("the Home tab uploads to the agent's home and reads it again", async () => {
    const fake = fakePanelApi({ uploadAgentHomeFiles: () => ({ uploaded: [{ name: "a.pdf", extracted_pages: 3 }] }) });
    renderPanel(fake);
    fireEvent.click(tab("home"));
    await screen.findByText("plan.md");
    expect(screen.queryByRole("button", { name: "New folder" })).toBeNull();
    fireEvent.change(document.querySelector(".files__picker")!, { target: { files: [new File(["x"], "a.pdf")] } });
    await screen.findByText("a.pdf: text extracted (3 pages)");
    expect(fake.callsOf("getAgentHomeDir")).toHaveLength(2);
    expect(fake.callsOf("uploadAgentHomeFiles")[0]![0]).toBe("a1");
  });
});

describe("the Running tab", () => {
  const running = { process_id: "p1", command: "npm run dev", kind: "serve", where: "computer", status: "running", started_at: new Date().toISOString(), exit_code: null, end_reason: null };

  test("shows the output or its error, and a refused stop shows what the server said", async () => {
    const fake = fakePanelApi({
      listProcesses: () => [running],
      processOutput: () => ({ output: "ready in 312 ms" }),
      stopProcess: () => {
        throw new ApiError("409: The process is not running", 409, undefined, "The process is not running");
      },
    });
    renderPanel(fake);
    await waitFor(() => expect(tab("processes")).not.toBeNull());
    fireEvent.click(tab("processes"));
    fireEvent.click(await screen.findByRole("button", { name: "Output" }));
    await screen.findByText("ready in 312 ms");
    expect(fake.callsOf("processOutput")).toEqual([["p1", 200]]);
    fireEvent.click(screen.getByRole("button", { name: "Hide output" }));
    expect(screen.queryByText("ready in 312 ms")).toBeNull();
    fake.answer("processOutput", () => {
      throw new ApiError("404: No such process", 404, undefined, "No such process");
    });
    fireEvent.click(screen.getByRole("button", { name: "Output" }));
    await screen.findByText("No such process");

    fireEvent.click(screen.getByRole("button", { name: "Stop" }));
    expect(await screen.findByText("The process is not running")).toBeDefined();
    expect((screen.getByRole("button", { name: "Stop" }) as HTMLButtonElement).disabled).toBe(false);

    fake.answer("stopProcess", () => ({}));
    fake.answer("listProcesses", () => [{ ...running, status: "stopped", end_reason: "person" }]);
    fireEvent.click(screen.getByRole("button", { name: "Stop" }));
    await screen.findByText("stopped (by a person)");
    expect(screen.queryByRole("button", { name: "Stop" })).toBeNull();
  });

  test("processes are listed every 10 seconds while the panel is open, and no longer once it closes", async () => {
    vi.useFakeTimers();
    const fake = fakePanelApi({ listProcesses: () => [] });
    const { unmount } = renderPanel(fake);
    await act(async () => undefined);
    expect(fake.callsOf("listProcesses")).toHaveLength(1);
    await act(async () => void vi.advanceTimersByTime(10_000));
    expect(fake.callsOf("listProcesses")).toEqual([[{ sessionId: "s1" }], [{ sessionId: "s1" }]]);
    unmount();
    await act(async () => void vi.advanceTimersByTime(30_000));
    expect(fake.callsOf("listProcesses")).toHaveLength(2);
  });

  test("processes are not listed while the page is hidden, and at once when it shows again", async () => {
    vi.useFakeTimers();
    let visibility: DocumentVisibilityState = "visible";
    vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
    const fake = fakePanelApi({ listProcesses: () => [] });
    renderPanel(fake);
    await act(async () => undefined);
    visibility = "hidden";
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    await act(async () => void vi.advanceTimersByTime(60_000));
    expect(fake.callsOf("listProcesses")).toHaveLength(1);
    visibility = "visible";
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    await act(async () => undefined);
    expect(fake.callsOf("listProcesses")).toHaveLength(2);
  });
});

describe("the host's tabs", () => {
  const canvas: HostTab = { key: "canvas", label: "Canvas", render: () => <p>the canvas</p>, marked: true };
  const computer: HostTab = { key: "computer", label: "This computer", render: () => <p>computer details</p> };

  test("the shell opens a pane tab by key; Details goes back to the conversation with the host's detail tabs", async () => {
    const fake = fakePanelApi();
    const shown = vi.fn();
    const identity = { kind: "dm" as const, sessionId: "s1", agentId: "a1", marked: true };
    const detailsTabs = vi.fn(() => [computer]);
    const { rerender } = renderPanel(fake, { hostTabs: [canvas], identity, detailsTabs, tab: "host:canvas", onTab: shown });
    await screen.findByText("the canvas");
    expect(shown).toHaveBeenLastCalledWith("canvas");
    expect(within(tab("host:canvas")).getByTitle("Something new")).toBeDefined();
    expect(detailsTabs).toHaveBeenCalledWith(identity);

    fireEvent.click(tab("details"));
    await screen.findByText("notes.md");
    expect(shown).toHaveBeenLastCalledWith(null);
    fireEvent.click(screen.getByRole("tab", { name: "This computer" }));
    await screen.findByText("computer details");

    // The same request again, after the person moved away, shows the pane tab again.
    rerender(<SidePanel api={fake.api} target={dm} width={340} onWidth={() => undefined} onClose={() => undefined} hostTabs={[canvas]} identity={identity} detailsTabs={detailsTabs} tab="host:canvas" tabSeq={2} onTab={shown} />);
    await screen.findByText("the canvas");
    // Details comes back to the details tab last shown.
    fireEvent.click(tab("details"));
    await screen.findByText("computer details");

    // The shell asking for the canvas and then for no tab (its details toggle) brings the details back.
    rerender(<SidePanel api={fake.api} target={dm} width={340} onWidth={() => undefined} onClose={() => undefined} hostTabs={[canvas]} identity={identity} detailsTabs={detailsTabs} tab="host:canvas" tabSeq={3} onTab={shown} />);
    await screen.findByText("the canvas");
    rerender(<SidePanel api={fake.api} target={dm} width={340} onWidth={() => undefined} onClose={() => undefined} hostTabs={[canvas]} identity={identity} detailsTabs={detailsTabs} tab={null} tabSeq={4} onTab={shown} />);
    await screen.findByText("computer details");
  });

  test("without a conversation the first pane tab shows, with no Details", async () => {
    renderPanel(fakePanelApi(), { target: null, hostTabs: [canvas] });
    await screen.findByText("the canvas");
    expect(tab("details")).toBeNull();
  });

  test("Maximize and Restore toggle the panel's own state when the shell keeps none", () => {
    const { container } = renderPanel(fakePanelApi());
    fireEvent.click(screen.getByRole("button", { name: "Maximize panel" }));
    expect(container.querySelector(".side-panel")!.classList.contains("is-maximized")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Restore panel" }));
    expect(container.querySelector(".side-panel")!.classList.contains("is-maximized")).toBe(false);
  });
});
