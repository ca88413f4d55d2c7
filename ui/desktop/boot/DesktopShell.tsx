import type { DesktopStatus } from "../status/desktopStatusContext";
import type { RestartCoordinator } from "../status/restartCoordinatorContext";

export interface DesktopShellProps {
  status: DesktopStatus;
  restarts: RestartCoordinator;
  ready: boolean;
}

/** The signed-in product: the web client's shell, extended by the desktop layer. */
export function DesktopShell(_props: DesktopShellProps) {
  return <main className="app-web-shell" />;
}
