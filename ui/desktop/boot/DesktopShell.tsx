import { apiClient } from "../../client/api/apiClient";
import { apiServices } from "../../client/services/servicesMap";
import { WebShell } from "../../client/shell/WebShell";
import { useShellHost } from "../host/useShellHost";
import type { DesktopStatus } from "../status/desktopStatusContext";
import { RestartCoordinatorContext, type RestartCoordinator } from "../status/restartCoordinatorContext";

// One fixed object for the window's whole life: a new services object would remount the
// shell and everything in it.
const DESKTOP_SERVICES = apiServices();

export interface DesktopShellProps {
  status: DesktopStatus;
  restarts: RestartCoordinator;
  ready: boolean;
}

/** The signed-in product: the web client's shell, extended by the desktop layer. */
export function DesktopShell({ status, restarts, ready }: DesktopShellProps) {
  const host = useShellHost(status, { restarts, ready });
  return (
    <RestartCoordinatorContext.Provider value={restarts}>
      <div className="app-web-shell">
        <WebShell api={apiClient} host={host} services={DESKTOP_SERVICES} />
      </div>
    </RestartCoordinatorContext.Provider>
  );
}
