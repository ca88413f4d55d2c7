import { storedApiKey } from "../client/api/currentAgent";
import { ConnectionBanner } from "../client/realtime/ConnectionBanner";
import { useRealtime } from "../client/realtime/useRealtime";

// The realtime socket of the signed-in account, carried by the bridge like every other
// socket of the page. It opens only with a stored API key; the banner tells the person
// when the connection is lost and when it is back.
export function RealtimeStatus() {
  const credential = storedApiKey() ?? "";
  const realtime = useRealtime(credential);
  if (credential === "") return null;
  return (
    <section id="realtime" data-connected={String(realtime.connected)}>
      <ConnectionBanner
        connected={realtime.connected}
        refused={realtime.refused}
        setupFailed={realtime.setupFailed}
        onRetry={realtime.retryNow}
      />
    </section>
  );
}
