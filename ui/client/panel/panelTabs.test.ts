import { describe, expect, test } from "vitest";
import { panelTabs, panelView, shownTab, type PanelTabKey, type PanelTarget } from "./panelTabs";

const dm: PanelTarget = { kind: "dm", sessionId: "s1", agentId: "a1" };
const dmWithoutAgent: PanelTarget = { kind: "dm", sessionId: "s1" };
const channel: PanelTarget = { kind: "channel", channelId: "c1", threadId: "t1" };
const unified: PanelTarget = { kind: "unified", agentId: "a1" };

describe("the tabs a conversation offers", () => {
  test.each([
    ["dm", dm, false, ["files", "context", "heartbeat", "home"]],
    ["channel", channel, false, ["files", "context", "heartbeat", "notified"]],
    ["unified", unified, false, ["home"]],
    ["unified with processes", unified, true, ["home", "processes", "host:canvas"]],
  ] as const)("%s", (_name, target, processes, tabs) => {
    const hostKeys = processes ? ["canvas"] : [];
    expect(panelTabs(target, { processesExist: processes, processesOpen: false, hostKeys })).toEqual(tabs);
  });
});

describe("the tab shown", () => {
  test.each<[string, PanelTarget, PanelTabKey, boolean, PanelTabKey]>([
    ["files of a unified conversation falls back to home", unified, "files", false, "home"],
    ["home without an agent falls back to files", dmWithoutAgent, "home", false, "files"],
    ["notified of a direct session falls back to files", dm, "notified", false, "files"],
    ["running on a new target returns to the default", unified, "processes", true, "home"],
    ["running stays while the target stays", dm, "processes", false, "processes"],
    ["a host tab the host offers stays", channel, "host:canvas", true, "host:canvas"],
    ["a host tab the host no longer offers falls back", channel, "host:gone", false, "files"],
  ])("%s", (_name, target, wanted, targetChanged, shown) => {
    expect(shownTab(target, wanted, { targetChanged, hostKeys: ["canvas"] })).toBe(shown);
  });
});

describe("the panel's view between the host's pane tabs and the conversation's details", () => {
  const panes = ["canvas"];
  test.each<[string, PanelTarget | null, PanelTabKey | null, readonly string[], PanelTabKey | null]>([
    ["a chosen pane tab shows over the details", dm, "host:canvas", panes, "host:canvas"],
    ["nothing chosen shows the details", dm, null, panes, "files"],
    ["a chosen pane tab the host no longer offers gives the details", channel, "host:canvas", [], "files"],
    ["without a conversation the first pane tab shows", null, null, panes, "host:canvas"],
    ["without a conversation a details tab gives the first pane tab", null, "context", panes, "host:canvas"],
    ["a host detail tab stays among the details", unified, "host:computer", panes, "host:computer"],
    ["with neither there is nothing", null, null, [], null],
  ])("%s", (_name, target, wanted, paneKeys, shown) => {
    expect(panelView(target, wanted, { paneKeys, detailKeys: ["computer"], targetChanged: false })).toBe(shown);
  });
});
