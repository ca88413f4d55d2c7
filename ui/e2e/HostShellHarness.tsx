import { apiClient } from "../client/api/apiClient";
import { apiServices } from "../client/services/servicesMap";
import { WebShell } from "../client/shell/WebShell";
import { useShellHost } from "../desktop/host/useShellHost";
import { useDesktopStatus } from "../desktop/status/useDesktopStatus";
import { useRestartCoordinator } from "../desktop/status/useRestartCoordinator";

// The signed-in shell with the desktop's host object, as the desktop root will hand it
// over, for the real window's tests. Never part of the shipped front end.
const services = apiServices();

export function HostShellHarness() {
  const desktop = useDesktopStatus();
  const restarts = useRestartCoordinator(desktop);
  const host = useShellHost(desktop, { restarts, ready: desktop.connected === true });
  return (
    <div id="shell-harness" style={{ height: "100vh" }}>
      <WebShell api={apiClient} services={services} host={host} />
    </div>
  );
}
