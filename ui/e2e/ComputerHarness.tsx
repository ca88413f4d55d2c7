import { ComputerSettingsPage } from "../desktop/computer/ComputerSettingsPage";
import { useVoiceEnrolment } from "../desktop/computer/useVoiceEnrolment";
import { VoiceEnrolmentContext } from "../desktop/computer/voiceEnrolmentContext";
import { DesktopStatusContext } from "../desktop/status/desktopStatusContext";
import { useDesktopStatus } from "../desktop/status/useDesktopStatus";
import { useRestartCoordinator } from "../desktop/status/useRestartCoordinator";

/**
 * This computer's settings page as the desktop root will hold it: one status, one
 * restart coordinator and one voice enrolment above it. The data attributes let a
 * real-window test wait for the link and follow the restart.
 */
export function ComputerHarness() {
  const status = useDesktopStatus();
  const restarts = useRestartCoordinator(status);
  const enrolment = useVoiceEnrolment();
  return (
    <DesktopStatusContext.Provider value={status}>
      <VoiceEnrolmentContext.Provider value={enrolment}>
        <div id="computer" data-connected={String(status.connected)} data-status={String(status.status !== null)} data-restart={restarts.state.kind}>
          <ComputerSettingsPage restarts={restarts} />
        </div>
      </VoiceEnrolmentContext.Provider>
    </DesktopStatusContext.Provider>
  );
}
