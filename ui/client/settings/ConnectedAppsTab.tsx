import { ConnectedAppsPage } from "../connect/ConnectedAppsPage";
import { useSettingsData } from "./settingsContext";

/** The "Connected apps" tab: the server's tool systems, with the dialog's agents. */
export function ConnectedAppsTab() {
  const { agents, agentsStatus, retryAgents } = useSettingsData();
  return <ConnectedAppsPage agents={agents} agentsStatus={agentsStatus} retryAgents={retryAgents} />;
}
