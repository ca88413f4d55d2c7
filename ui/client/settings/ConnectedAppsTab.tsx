import { ToolServerSettings } from "../toolServers/ToolServerSettings";
import { useSettingsData } from "./settingsContext";

/** The "Connected apps" tab: the server's tool systems, with the dialog's agents. */
export function ConnectedAppsTab() {
  const { agents, agentsStatus, retryAgents } = useSettingsData();
  return <ToolServerSettings agents={agents} agentsStatus={agentsStatus} retryAgents={retryAgents} />;
}
