// One main-pane view of the shell on its own, for the browser and real-window tests: the
// target is drawn through the shell's registry with what the shell hands every view (the
// REST client and services, the shell's socket, the composer with its drafts, the inbox's
// approvals). Never part of the shipped front end.
import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../client/api/apiClient";
import { storedApiKey } from "../client/api/currentAgent";
import { ApprovalStore } from "../client/approvals/ApprovalStore";
import { ApprovalStoreContext } from "../client/approvals/approvalStoreContext";
import type { ApprovalInboxItem } from "../client/approvals/types";
import { DraftStore } from "../client/composer/DraftStore";
import { useRealtime } from "../client/realtime/useRealtime";
import { apiServices } from "../client/services/servicesMap";
import { ServicesProvider } from "../client/services/ServicesProvider";
import { ShellComposer, ShellDraftsContext } from "../client/shell/ShellComposer";
import { renderTarget, type ShellTarget } from "../client/shell/shellTargets";
import "../client/shell/targetViews";
import type { Agent } from "../client/api/types";

const services = apiServices();

export function ViewsHarness({ target }: { target: ShellTarget }) {
  const realtime = useRealtime(storedApiKey() ?? "");
  const [drafts] = useState(() => new DraftStore());
  const [approvals] = useState(() => new ApprovalStore());
  const [agents, setAgents] = useState<Agent[] | null>(null);
  const [inbox, setInbox] = useState<ApprovalInboxItem[]>([]);
  const [opened, setOpened] = useState<string | null>(null);
  const reload = useCallback(() => {
    void apiClient.getInbox().then((rows) => setInbox((rows as ApprovalInboxItem[]).filter((row) => typeof row.action_id === "string")));
  }, []);
  useEffect(() => {
    void apiClient.listAgents().then((list) => setAgents(list));
    reload();
  }, [reload]);
  if (!agents) return null;
  const view = renderTarget(target, {
    close: () => undefined,
    back: () => undefined,
    toggleDetails: () => undefined,
    toggleTerminal: null,
    terminal: null,
    api: apiClient,
    agents,
    services,
    composer: (slot) => <ShellComposer {...slot} />,
    approvals: inbox,
    realtime,
    reload,
    openSession: setOpened,
    host: undefined,
  });
  return (
    <ServicesProvider services={services}>
      <ApprovalStoreContext.Provider value={approvals}>
        <ShellDraftsContext.Provider value={drafts}>
          <div id="views-harness" style={{ height: "100vh", display: "flex", flexDirection: "column" }} data-opened={opened ?? ""}>
            {view}
          </div>
        </ShellDraftsContext.Provider>
      </ApprovalStoreContext.Provider>
    </ServicesProvider>
  );
}
