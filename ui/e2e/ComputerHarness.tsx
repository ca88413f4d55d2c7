import { useState } from "react";
import { SettingsModal } from "../client/settings/SettingsModal";
import { ComputerSettingsPage } from "../desktop/computer/ComputerSettingsPage";
import { computerSettingsTab } from "../desktop/computer/computerSettingsTab";
import { useVoiceEnrolment } from "../desktop/computer/useVoiceEnrolment";
import { VoiceEnrolmentContext } from "../desktop/computer/voiceEnrolmentContext";
import { DesktopStatusContext } from "../desktop/status/desktopStatusContext";
import { useDesktopStatus } from "../desktop/status/useDesktopStatus";
import { useRestartCoordinator } from "../desktop/status/useRestartCoordinator";

/**
 * This computer's settings page as the desktop root will hold it: one status, one
 * restart coordinator and one voice enrolment above it, alone or as the settings
 * dialog's host tab. The data attributes let a real-window test wait for the link and
 * follow the restart.
 */
export function ComputerHarness({ inDialog = false }: { inDialog?: boolean }) {
  const status = useDesktopStatus();
  const restarts = useRestartCoordinator(status);
  const enrolment = useVoiceEnrolment();
  // Reopening the dialog is a new mount, as when the shell opens it again.
  const [opening, setOpening] = useState(1);
  const page = <ComputerSettingsPage restarts={restarts} />;
  return (
    <DesktopStatusContext.Provider value={status}>
      <VoiceEnrolmentContext.Provider value={enrolment}>
        <div id="computer" data-connected={String(status.connected)} data-status={String(status.status !== null)} data-restart={restarts.state.kind}>
          {inDialog ? (
            <>
              <button type="button" id="reopen" onClick={() => setOpening((count) => count + 1)}>
                reopen
              </button>
              <SettingsModal key={opening} onClose={() => {}} hostTabs={[computerSettingsTab("This computer", restarts, enrolment)]} />
            </>
          ) : (
            page
          )}
        </div>
      </VoiceEnrolmentContext.Provider>
    </DesktopStatusContext.Provider>
  );
}
