import { useEffect, useState } from "react";
import type { ShellHost } from "../client/shell/shellHost";
import { useShellHost, type HostMessage } from "../desktop/host/useShellHost";
import { useDesktopStatus } from "../desktop/status/useDesktopStatus";
import { useRestartCoordinator } from "../desktop/status/useRestartCoordinator";

// The desktop host's views mounted on their own in the shipped page, for the real
// window's tests, laid out the way the shell places them: the canvas pane as if its tab
// were open, the native approvals, the strip of one folder conversation and the rail
// footer. Never part of the shipped front end.

const FOLDER_VIEW = { kind: "dm", sessionId: "s-folder", agentId: "ag", marked: true } as const;

export function HostHarness() {
  const desktop = useDesktopStatus();
  const restarts = useRestartCoordinator(desktop);
  const host = useShellHost(desktop, { restarts, ready: desktop.connected === true });
  // What the shell reads: a compile-time check that the host fits the seam.
  const seam: ShellHost = host;
  const [messages, setMessages] = useState<HostMessage[]>([]);
  const [answers, setAnswers] = useState<unknown[]>([]);
  const { onPane } = host;
  useEffect(() => onPane("canvas"), [onPane]);
  useEffect(() => seam.subscribe?.((message) => setMessages((all) => [...all, message as HostMessage])), [seam]);

  return (
    <div id="host-harness" data-messages={JSON.stringify(messages)} data-answers={JSON.stringify(answers)}>
      <div id="canvas-pane">{host.paneTabs[0]!.render()}</div>
      <ul id="native-approvals">
        {host.approvals.items.map((item) => (
          <li key={item.id} data-approval={item.id}>
            <span className="summary">{`${item.agentName}: ${item.summary}`}</span>
            <button type="button" className="allow" disabled={item.busy} onClick={() => void host.approvals.answer(item.id, "allow").then((result) => setAnswers((all) => [...all, result]))}>
              Allow
            </button>
            {item.error !== null && <span role="alert">{item.error}</span>}
          </li>
        ))}
      </ul>
      <div id="strip">{host.conversationStrip(FOLDER_VIEW)}</div>
      <div id="rail-footer">{host.railFooter}</div>
    </div>
  );
}
