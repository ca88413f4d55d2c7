import { RealtimeStatus } from "../RealtimeStatus";
import type { DesktopStatus } from "../status/desktopStatusContext";
import type { RestartCoordinator } from "../status/restartCoordinatorContext";

export interface DesktopShellProps {
  status: DesktopStatus;
  restarts: RestartCoordinator;
  ready: boolean;
}

/**
 * The signed-in product. Until the web client's shell lands here it holds the realtime
 * socket of the signed-in account with its banner, which the real-window tests follow.
 */
export function DesktopShell(_props: DesktopShellProps) {
  return (
    <main className="app-web-shell">
      <RealtimeStatus />
    </main>
  );
}
