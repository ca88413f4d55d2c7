import { useEffect, useState } from "react";
import { useCanvas, type PaneMessage } from "../desktop/canvas/useCanvas";

// The desktop host's views mounted on their own in the shipped page, for the real
// window's tests: the canvas tab is shown as if the shell had opened its pane.
export function HostHarness() {
  const [messages, setMessages] = useState<PaneMessage[]>([]);
  const canvas = useCanvas((message) => setMessages((all) => [...all, message]), null);
  const { onPane } = canvas;
  useEffect(() => onPane("canvas"), [onPane]);
  return (
    <div id="host-harness" data-pane-messages={JSON.stringify(messages)}>
      <div id="canvas-pane">{canvas.tab.render()}</div>
    </div>
  );
}
