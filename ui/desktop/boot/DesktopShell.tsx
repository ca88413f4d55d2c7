import { apiClient } from "../../client/api/apiClient";
import { apiServices } from "../../client/services/servicesMap";
import { WebShell } from "../../client/shell/WebShell";
import type { DesktopShellHost } from "../host/useShellHost";
import { RestartCoordinatorContext, type RestartCoordinator } from "../status/restartCoordinatorContext";

// One fixed object for the window's whole life: a new services object would remount the
// shell and everything in it.
const DESKTOP_SERVICES = apiServices();

export interface DesktopShellProps {
  host: DesktopShellHost;
  restarts: RestartCoordinator;
}

/** The signed-in product: the web client's shell, extended by the desktop layer. */
export function DesktopShell({ host, restarts }: DesktopShellProps) {
  return (
    <RestartCoordinatorContext.Provider value={restarts}>
      <div className="app-web-shell">
        <WebShell api={apiClient} host={host} services={DESKTOP_SERVICES} />
      </div>
    </RestartCoordinatorContext.Provider>
  );
}
