import type { RestartCoordinator } from "../status/restartCoordinatorContext";
import { ComputerSettingsPage } from "./ComputerSettingsPage";
import { VoiceEnrolmentContext, type VoiceEnrolment } from "./voiceEnrolmentContext";

/**
 * The settings dialog's "This computer" tab as the shell host hands it over (its
 * `settingsTabs` entry): the page inside the voice enrolment that the rail footer's
 * banner shares, so an enrolment started here shows there too.
 */
export function computerSettingsTab(label: string, restarts: RestartCoordinator, enrolment: VoiceEnrolment) {
  return {
    id: "computer",
    label,
    render: () => (
      <VoiceEnrolmentContext.Provider value={enrolment}>
        <ComputerSettingsPage restarts={restarts} />
      </VoiceEnrolmentContext.Provider>
    ),
  };
}
