import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { translateDesktopIn } from "../i18n/translateDesktop";
import { installFakeIpc, type FakeIpc } from "../testing/fakeIpc";
import { ComputerDetails, restoreLine } from "./ComputerDetails";
import { ConversationStrip, STRIP_HINT_KEY, TOOL_POLL_MS } from "./ConversationStrip";
import type { ShellView } from "./conversations";
import { heldNote } from "./heldNote";
import type { HostFacts } from "./stripModel";

let ipc: FakeIpc;
beforeEach(() => {
  ipc = installFakeIpc();
  localStorage.setItem(STRIP_HINT_KEY, "1");
});
afterEach(() => {
  cleanup();
  ipc.remove();
  localStorage.clear();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const t = (key: string, values?: Record<string, string | number>) => translateDesktopIn("en", key, values);
const facts = (folders: unknown[] = [], folderSessions: string[] = [], edgeSession: HostFacts["edgeSession"] = null): HostFacts => ({
  folders,
  folderSessions: new Set(folderSessions),
  edgeSession,
});
const dm = (sessionId: string, marked = true): ShellView => ({ kind: "dm", sessionId, agentId: "ag", marked });
const unified: ShellView = { kind: "unified", agentId: "ag" };
const lentTo = (path: string, id: string, home?: boolean) => ({
  path,
  holders: [`session:${id}`],
  held_by: home === undefined ? [] : [{ holder: `session:${id}`, home }],
});
const flush = () => act(async () => {});
const buttons = () => screen.queryAllByRole("button").map((button) => button.getAttribute("aria-label") ?? button.textContent);

describe("the conversation strip", () => {
  test("a conversation that is part of the unified stream has no strip", () => {
    const { container } = render(<ConversationStrip view={dm("s", false)} facts={facts()} />);
    expect(container.innerHTML).toBe("");
  });

  test("a folder conversation: home folders first, the count in the summary, and the tools", async () => {
    ipc.script("edge_call:mcp.servers", () => ({
      ok: true,
      servers: [{ name: "git", title: "Git", state: "ready" }, { name: "db", title: "Database", state: "failed" }, { name: "fs", state: "failed" }],
    }));
    ipc.script("edge_call:mcp.of", () => ({ ok: true, servers: ["fs"], conversations: [{ session_id: "o", title: "", servers: ["git", "fs"] }] }));
    const folders = [lentTo("/w/extra", "s", false), lentTo("/w/main", "s"), lentTo("/w/other", "x")];
    render(<ConversationStrip view={dm("s")} facts={facts(folders, ["s"])} />);
    await flush();
    const summary = screen.getByRole("button", { name: /💻/ });
    expect([summary.textContent, summary.title]).toEqual(["💻 📁 main +1 · 🔧 2", "/w/main"]);
    await act(async () => fireEvent.click(summary));
    expect(buttons().slice(1)).toEqual([
      "Stop lending main",
      "Stop lending extra",
      "📁 Add a folder…",
      // A lent server keeps its row whatever its state; a failed one is not offered.
      "Stop lending fs",
      "Lend Git",
      "Stop lending Git to a conversation",
      "Stop lending fs to a conversation",
    ]);
    expect(ipc.ops("mcp.of").at(-1)!.params).toEqual({ session_id: "s" });
  });

  test("a unified view without a latest thread offers only work in a folder and the tools", async () => {
    ipc.script("edge_call:conversation.latest", () => ({ ok: true }));
    ipc.script("edge_call:mcp.servers", () => ({ ok: true, servers: [{ name: "git", title: "Git" }] }));
    render(<ConversationStrip view={unified} facts={facts()} />);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /💻/ })));
    expect(buttons().slice(1)).toEqual(["📁 Work in a folder…", "Lend Git"]);
    expect(ipc.ops("mcp.of").at(-1)!.params).toEqual({ agent_id: "ag" });
  });

  test.each([
    ["already had it", { ok: true, already: true }, null, "This conversation already has that folder."],
    ["refused without text", { ok: false }, "That folder couldn't be added.", null],
    ["declined", { ok: true, cancelled: true }, null, null],
  ])("adding a folder it %s", async (_name, reply, error, note) => {
    ipc.script("folder_add", () => reply);
    render(<ConversationStrip view={dm("s")} facts={facts([lentTo("/w/main", "s")], ["s"])} />);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /💻/ })));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "📁 Add a folder…" })));
    expect(ipc.named("folder_add")).toEqual([{ sessionId: "s", agentId: null }]);
    expect(screen.queryByRole("alert")?.textContent ?? null).toBe(error);
    expect(screen.queryByRole("status")?.textContent ?? null).toBe(note);
  });

  test("a release the agent had already done says so", async () => {
    ipc.script("edge_call:folder.release", () => ({ ok: true, released: false }));
    render(<ConversationStrip view={dm("s")} facts={facts([lentTo("/w/main", "s")], ["s"])} />);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /💻/ })));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Stop lending main" })));
    expect(ipc.ops("folder.release")[0]!.params).toEqual({ session_id: "s", path: "/w/main" });
    expect(screen.getByRole("alert").textContent).toBe("This conversation no longer had that folder.");
  });

  test("the tool lists are polled every five seconds while the strip is shown", async () => {
    vi.useFakeTimers();
    const { unmount } = render(<ConversationStrip view={dm("s")} facts={facts()} />);
    await act(async () => vi.advanceTimersByTimeAsync(TOOL_POLL_MS * 2));
    expect(ipc.ops("mcp.servers")).toHaveLength(3);
    unmount();
    await act(async () => vi.advanceTimersByTimeAsync(TOOL_POLL_MS * 2));
    expect(ipc.ops("mcp.servers")).toHaveLength(3);
  });

  test("the tool poll pauses while the page is hidden and catches up when it shows", async () => {
    vi.useFakeTimers();
    let visibility: DocumentVisibilityState = "visible";
    vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
    const setVisibility = (state: DocumentVisibilityState) => {
      visibility = state;
      document.dispatchEvent(new Event("visibilitychange"));
    };
    render(<ConversationStrip view={dm("s")} facts={facts()} />);
    await flush();
    expect(ipc.ops("mcp.servers")).toHaveLength(1);
    act(() => setVisibility("hidden"));
    await act(async () => vi.advanceTimersByTimeAsync(TOOL_POLL_MS * 4));
    expect(ipc.ops("mcp.servers")).toHaveLength(1);
    act(() => setVisibility("visible"));
    await flush();
    expect(ipc.ops("mcp.servers")).toHaveLength(2);
    await act(async () => vi.advanceTimersByTimeAsync(TOOL_POLL_MS));
    expect(ipc.ops("mcp.servers")).toHaveLength(3);
  });

  test("an older tool list answering after a newer one is not shown", async () => {
    vi.useFakeTimers();
    const answers: ((reply: unknown) => void)[] = [];
    ipc.script("edge_call:mcp.servers", () => new Promise((resolve) => answers.push(resolve)));
    ipc.script("edge_call:mcp.of", () => ({ ok: true, servers: [], conversations: [] }));
    render(<ConversationStrip view={dm("s")} facts={facts([], ["s"])} />);
    await flush();
    await act(async () => vi.advanceTimersByTimeAsync(TOOL_POLL_MS));
    expect(answers).toHaveLength(2);
    const listing = (title: string) => ({ ok: true, servers: [{ name: "files", title, state: "ready" }] });
    await act(async () => answers[1]!(listing("Newer files")));
    await act(async () => answers[0]!(listing("Older files")));
    fireEvent.click(document.querySelector(".app-strip-summary")!);
    expect(buttons()).toContain("Lend Newer files");
    expect(buttons()).not.toContain("Lend Older files");
  });

  test("the hint shows until dismissed, and never without storage", () => {
    localStorage.clear();
    const { unmount } = render(<ConversationStrip view={dm("s")} facts={facts()} />);
    fireEvent.click(screen.getByRole("button", { name: "Got it" }));
    expect(localStorage.getItem(STRIP_HINT_KEY)).toBe("1");
    expect(screen.queryByText(/lend it a folder/)).toBeNull();
    unmount();
    localStorage.clear();
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("no storage");
    });
    render(<ConversationStrip view={dm("s")} facts={facts()} />);
    expect(screen.queryByText(/lend it a folder/)).toBeNull();
  });

  test("the voice mark shows where the agent's voice goes", () => {
    render(<ConversationStrip view={dm("s")} facts={facts([], [], { key: "session:s", sessionId: "s" })} />);
    expect(screen.getByRole("img", { name: "Voice goes here" })).toBeTruthy();
  });
});

describe("the details tab and the held note", () => {
  test.each([
    [{ workspace_path: "/w", restore_point: { state: "taken" } }, "/w", "Restore point: saved"],
    [{ workspace_path: "/w", restore_point: { state: "failed", error: "disk full" } }, "/w", "Restore point: couldn't be made (disk full)"],
    [{ workspace_path: "/w", restore_point: { state: "refused", reference: "r9" } }, "/w", "Restore point: not available for this folder (r9)"],
    [{ workspace_path: "/w", restore_point: { state: "remote", error: "x" } }, "/w", "Restore point: not available for this folder"],
    [{ workspace_path: "/elsewhere", restore_point: { state: "taken" } }, "/w", null],
    [{ workspace_path: "/w", restore_point: { state: "odd" } }, "/w", null],
  ])("the restore point %#", (status, main, line) => {
    expect(restoreLine(status, main, t)).toBe(line);
  });

  test.each([
    [[{ pid: 4, session_id: "s", cwd: "" }], { label: "Held by ovra in a terminal", actionLabel: "Go to terminal" }],
    [[{ pid: "4", session_id: "s", cwd: "/srv/app" }], { label: "Held by ovra in /srv/app" }],
    [[{ pid: 4, session_id: "other", cwd: "/srv" }], null],
  ])("the held note %#", (terminals, expected) => {
    const terminalsOf = terminals.map((terminal) => ({
      pid: typeof terminal.pid === "number" ? terminal.pid : null,
      sessionId: terminal.session_id,
      cwd: terminal.cwd,
      title: "",
      agent: "",
      streaming: false,
    }));
    const note = heldNote(dm("s"), terminalsOf, t);
    expect(note && { label: note.label, ...(note.actionLabel ? { actionLabel: note.actionLabel } : {}) }).toEqual(expected);
    expect(heldNote(unified, terminalsOf, t)).toBeNull();
  });

  test("the details tab lists the folders with the main one marked, and the lent tools", async () => {
    ipc.script("edge_call:mcp.of", () => ({ ok: true, servers: ["git"] }));
    render(<ComputerDetails view={dm("s")} facts={facts([lentTo("/w/b", "s", false), lentTo("/w/a", "s")])} status={{}} />);
    await flush();
    expect(screen.getByRole("heading", { name: "Folders" })).toBeTruthy();
    expect(screen.getAllByRole("listitem").map((item) => item.textContent)).toEqual(["/w/a (main folder)", "/w/b", "git"]);
  });
});
