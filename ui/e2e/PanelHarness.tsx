// The side panel on its own as the browser and real-window tests mount it: beside a rail
// and a stand-in conversation pane, over the real REST client. Never part of the shipped
// front end.
import { useState } from "react";
import { apiClient } from "../client/api/apiClient";
import { SidePanel } from "../client/panel/SidePanel";
import type { PanelTarget } from "../client/panel/panelTabs";

const AGENTS = [
  { id: "agent-ovra", name: "Ovra" },
  { id: "agent-scout", name: "Scout" },
];

/** "dm:<session>:<agent>" or "channel:<channel>:<thread>". */
export function panelTargetFrom(text: string): PanelTarget {
  const [kind, first = "", second = ""] = text.split(":");
  return kind === "channel" ? { kind: "channel", channelId: first, threadId: second } : { kind: "dm", sessionId: first, agentId: second || null };
}

export function PanelHarness({ target }: { target: PanelTarget }) {
  const [width, setWidth] = useState(340);
  return (
    <div className="shell-frame" style={{ height: "100vh", paddingTop: 0 }} data-width={width}>
      <nav style={{ width: 200, flexShrink: 0 }}>rail</nav>
      <main className="shell-main">conversation</main>
      <SidePanel api={apiClient} target={target} width={width} onWidth={setWidth} onClose={() => undefined} agents={AGENTS} />
    </div>
  );
}
