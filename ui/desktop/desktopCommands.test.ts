import { afterEach, beforeEach, describe, expect, test } from "vitest";
import * as commands from "./desktopCommands";
import type { EventDelivery } from "./desktopCommands";

interface FakeBridge {
  calls: [string, Record<string, unknown>][];
  handlers: Map<string, (delivery: EventDelivery) => void>;
  unlistened: string[];
}

function installFakeBridge(): FakeBridge {
  const fake: FakeBridge = { calls: [], handlers: new Map(), unlistened: [] };
  window.__OVRA_IPC__ = Object.freeze({
    invoke: async (command: string, args: Record<string, unknown>) => {
      fake.calls.push([command, args]);
      return { ok: true };
    },
    listen: async (event: string, handler: (delivery: EventDelivery) => void) => {
      fake.handlers.set(event, handler);
      return () => fake.unlistened.push(event);
    },
  });
  return fake;
}

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});
afterEach(() => {
  delete window.__OVRA_IPC__;
});

describe("command wrappers", () => {
  const cases: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
    ["edgeCall without params", () => commands.edgeCall("status"), "edge_call", { op: "status" }],
    ["edgeCall with params", () => commands.edgeCall("mcp.of", { a: 1 }), "edge_call", { op: "mcp.of", params: { a: 1 } }],
    ["edgeConnected", () => commands.edgeConnected(), "edge_connected", {}],
    ["edgeSession", () => commands.edgeSession(), "edge_session", {}],
    ["edgeApprovals", () => commands.edgeApprovals(), "edge_approvals", {}],
    ["edgeArtifact", () => commands.edgeArtifact(), "edge_artifact", {}],
    ["folderPick without an id", () => commands.folderPick(), "folder_pick", { sessionId: null }],
    ["folderPick", () => commands.folderPick("s1"), "folder_pick", { sessionId: "s1" }],
    ["folderAdd without an agent", () => commands.folderAdd("s1"), "folder_add", { sessionId: "s1", agentId: null }],
    ["folderAdd", () => commands.folderAdd("s1", "a1"), "folder_add", { sessionId: "s1", agentId: "a1" }],
    ["mcpChange", () => commands.mcpChange("mcp.add", { name: "x" }), "mcp_change", { op: "mcp.add", params: { name: "x" } }],
    ["canvasNetwork", () => commands.canvasNetwork("art"), "canvas_network", { artifactId: "art" }],
    ["ovraHttpConfirmed", () => commands.ovraHttpConfirmed({ path: "/p" }), "ovra_http_confirmed", { request: { path: "/p" } }],
    ["approvalAnswer", () => commands.approvalAnswer("r1", true), "approval_answer", { requestId: "r1", allow: true, remember: false }],
    ["approvalAnswer remembering", () => commands.approvalAnswer("r1", true, true), "approval_answer", { requestId: "r1", allow: true, remember: true }],
    ["configSave with changes only", () => commands.configSave({ a: 1 }), "config_save", { changes: { a: 1 } }],
    ["configSave with an empty language", () => commands.configSave({ a: 1 }, "", "en"), "config_save", { changes: { a: 1 } }],
    ["configSave without a previous language", () => commands.configSave({ a: 1 }, "es"), "config_save", { changes: { a: 1 }, setupLanguage: "es" }],
    ["configSave in full", () => commands.configSave({ a: 1 }, "es", "en"), "config_save", { changes: { a: 1 }, setupLanguage: "es", setupPrevious: "en" }],
    ["agentService", () => commands.agentService("restart"), "agent_service", { action: "restart", interrupt: false }],
    ["agentService interrupting", () => commands.agentService("stop", true), "agent_service", { action: "stop", interrupt: true }],
    ["signIn", () => commands.signIn({ code: "x" }), "sign_in", { params: { code: "x" } }],
    ["terminalFocus", () => commands.terminalFocus(42), "terminal_focus", { pid: 42 }],
    ["voiceEnroll", () => commands.voiceEnroll("Ana"), "voice_enroll", { name: "Ana" }],
    ["windowShow", () => commands.windowShow(), "window_show", {}],
    ["updaterCheck", () => commands.updaterCheck(), "updater_check", {}],
    ["updaterInstall", () => commands.updaterInstall(), "updater_install", {}],
    ["updaterRestart", () => commands.updaterRestart(), "updater_restart", {}],
  ];

  test.each(cases)("%s sends exactly its argument object", async (_name, call, command, args) => {
    await call();
    expect(bridge.calls).toHaveLength(1);
    const [sentCommand, sentArgs] = bridge.calls[0]!;
    expect(sentCommand).toBe(command);
    // Compared by keys as well, so an absent member cannot pass as one set to undefined.
    expect(Object.keys(sentArgs).sort()).toEqual(Object.keys(args).sort());
    expect(sentArgs).toEqual(args);
  });

  test("a shell-level failure rejects with the shell's message", async () => {
    window.__OVRA_IPC__ = { ...window.__OVRA_IPC__!, invoke: () => Promise.reject(new Error("command nope not found")) };
    await expect(commands.invokeCommand("nope")).rejects.toThrow("command nope not found");
  });

  test("outside the desktop every call rejects instead of throwing", async () => {
    delete window.__OVRA_IPC__;
    await expect(commands.edgeConnected()).rejects.toThrow(/not running inside/);
    await expect(commands.onEdgeEvent(() => {})).rejects.toThrow(/not running inside/);
  });
});

describe("event subscriptions", () => {
  test("onEdgeEvent hands over the agent's event object itself", async () => {
    const seen: unknown[] = [];
    const unlisten = await commands.onEdgeEvent((event) => seen.push(event));
    bridge.handlers.get("edge://event")!({ event: "edge://event", payload: { event: "status", busy: [] } });
    expect(seen).toEqual([{ event: "status", busy: [] }]);
    unlisten();
    expect(bridge.unlistened).toEqual(["edge://event"]);
  });

  test.each([
    [{ connected: true }, true],
    [{ connected: false }, false],
    [{}, false],
    [null, false],
  ])("onEdgeConnection reads %j as %s", async (payload, expected) => {
    const seen: boolean[] = [];
    await commands.onEdgeConnection((connected) => seen.push(connected));
    bridge.handlers.get("edge://connection")!({ event: "edge://connection", payload });
    expect(seen).toEqual([expected]);
  });
});

describe("reading a reply", () => {
  test.each([
    [{ ok: true, cancelled: true }, { kind: "cancelled" }],
    [{ ok: false, error: "No folder." }, { kind: "refused", message: "No folder." }],
    [{ ok: false, error: "" }, { kind: "refused", message: "Fallback." }],
    [{ ok: false }, { kind: "refused", message: "Fallback." }],
    [{ ok: true, stale: true }, { kind: "stale" }],
    [{ ok: true, servers: [] }, { kind: "success", reply: { ok: true, servers: [] } }],
    [{ servers: [] }, { kind: "success", reply: { servers: [] } }],
  ])("%j", (reply, expected) => {
    expect(commands.readReply(reply, "Fallback.")).toEqual(expected);
  });

  test("a rejected call reads as a refusal with the fallback text", async () => {
    await expect(commands.settle(Promise.reject(new Error("shell")), "Fallback.")).resolves.toEqual({
      kind: "refused",
      message: "Fallback.",
    });
  });
});
