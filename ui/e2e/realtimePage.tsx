// A page for the browser tests only: the shell's realtime socket and its
// connection banner, with the socket carried to the stand-in server over
// loopback in place of the desktop bridge. It is built into a temporary
// folder, never into dist/.
import "../client/styles/look.css";
import { createRoot } from "react-dom/client";
import { setTransport, type Transport } from "../client/api/transport";
import { LanguageProvider } from "../client/i18n/LanguageProvider";
import { ConnectionBanner } from "../client/realtime/ConnectionBanner";
import { useRealtime } from "../client/realtime/useRealtime";

const port = new URLSearchParams(window.location.search).get("ws") ?? "";

const LoopbackWebSocket = function (path: string) {
  return new window.WebSocket(`ws://127.0.0.1:${port}${path}`);
} as unknown as Transport["WebSocket"];

setTransport({ fetch: (url, init) => window.fetch(url, init), WebSocket: LoopbackWebSocket });

function Page() {
  // The stand-in server's own key.
  const realtime = useRealtime("ovra-demo-key");
  return (
    <>
      <ConnectionBanner
        connected={realtime.connected}
        refused={realtime.refused}
        setupFailed={realtime.setupFailed}
        onRetry={realtime.retryNow}
      />
      <p id="state" data-connected={String(realtime.connected)} />
    </>
  );
}

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <LanguageProvider language="en">
      <Page />
    </LanguageProvider>,
  );
}
