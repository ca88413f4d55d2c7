// A bare page around the approvals of one conversation, for the browser and real-window
// tests only: the inline bar fed from the inbox, as the shell would feed it.
import { useCallback, useEffect, useMemo, useState } from "react";
import { apiClient } from "../client/api/apiClient";
import { ApprovalStore } from "../client/approvals/ApprovalStore";
import { ApprovalStoreContext } from "../client/approvals/approvalStoreContext";
import { ApprovalPane } from "../client/approvals/ApprovalPane";
import { approvalScope, InlineApprovalBar } from "../client/approvals/InlineApprovalBar";
import type { ApprovalInboxItem } from "../client/approvals/types";
import { apiServices } from "../client/services/servicesMap";

/** The conversation's inline approvals, or with `paneId` that one approval in its pane. */
export function ApprovalsHarness({ sessionId, paneId }: { sessionId: string; paneId?: string }) {
  const store = useMemo(() => new ApprovalStore(), []);
  const service = useMemo(() => apiServices().approvals, []);
  const [items, setItems] = useState<ApprovalInboxItem[]>([]);
  const [loads, setLoads] = useState(0);
  const [paneItem, setPaneItem] = useState<ApprovalInboxItem | null>(null);

  const load = useCallback(async () => {
    const inbox = (await apiClient.getInbox()) as unknown;
    const rows = (Array.isArray(inbox) ? inbox : []).filter(
      (row): row is ApprovalInboxItem => typeof row?.action_id === "string" && row.session_id === sessionId,
    );
    setItems((previous) => store.inbox(rows, previous));
    // The pane keeps the approval it opened, even once the inbox no longer lists it.
    setPaneItem((opened) => opened ?? rows.find((row) => row.action_id === paneId) ?? null);
    setLoads((count) => count + 1);
  }, [sessionId, paneId, store]);

  useEffect(() => {
    void load();
    return store.observe({ filterInbox: () => setItems((previous) => store.inbox(previous, previous)), reload: () => void load() });
  }, [load, store]);

  return (
    <ApprovalStoreContext.Provider value={store}>
      <section id="approvals" data-loads={loads}>
        {paneId === undefined ? (
          <InlineApprovalBar scope={approvalScope("session", sessionId)} items={items} service={service} />
        ) : paneItem !== null ? (
          <ApprovalPane item={paneItem} service={service} agentName="Ovra" />
        ) : null}
      </section>
    </ApprovalStoreContext.Provider>
  );
}
