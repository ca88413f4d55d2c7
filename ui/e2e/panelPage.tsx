// The side panel on its own for the browser tests, beside a stand-in conversation pane,
// over the real REST client and the stand-in server. `?target=dm:<session>:<agent>` or
// `?target=channel:<channel>:<thread>` chooses the conversation.
import "../client/styles/look.css";
import { useState } from "react";
import { createRoot } from "react-dom/client";
import { apiClient } from "../client/api/apiClient";
import { SidePanel } from "../client/panel/SidePanel";
import type { PanelTarget } from "../client/panel/panelTabs";

function targetFrom(text: string): PanelTarget {
  const [kind, first = "", second = ""] = text.split(":");
  return kind === "channel" ? { kind: "channel", channelId: first, threadId: second } : { kind: "dm", sessionId: first, agentId: second || null };
}

function PanelPage({ target }: { target: PanelTarget }) {
  const [width, setWidth] = useState(340);
  return (
    <div className="shell-frame" style={{ height: "100vh", paddingTop: 0 }} data-width={width}>
      <nav style={{ width: 200, flexShrink: 0 }}>rail</nav>
      <main className="shell-main">conversation</main>
      <SidePanel api={apiClient} target={target} width={width} onWidth={setWidth} onClose={() => undefined} agents={[{ id: "agent-ovra", name: "Ovra" }, { id: "agent-scout", name: "Scout" }]} />
    </div>
  );
}

const root = document.getElementById("root");
if (root) createRoot(root).render(<PanelPage target={targetFrom(new URLSearchParams(window.location.search).get("target") ?? "dm:session-build:agent-forge")} />);
