import { fireEvent, render, screen } from "@testing-library/react";
import { expect, test } from "vitest";
import { ApprovalStore } from "./ApprovalStore";
import { ApprovalStoreContext } from "./approvalStoreContext";
import { approvalScope, InlineApprovalBar, type HostApprovalItem } from "./InlineApprovalBar";
import type { ApprovalInboxItem, ApprovalsService } from "./types";

const scope = approvalScope("session", "s-1");
const item = (id: string, description: string): ApprovalInboxItem => ({
  action_id: id,
  tool_name: "calendar_update",
  description,
  details: { proposed: { title: "Dentist" } },
  session_id: "s-1",
  last_active: "2026-12-26T10:00:00Z",
});
const service: ApprovalsService = { getApproval: async () => ({}), settleApproval: async () => ({ settled: "approved" }) };

test("the host's own approvals come first, three rows are counted, and a failed host answer says so", async () => {
  const host: HostApprovalItem = {
    id: "h-1",
    summary: "Run a command in ~/src",
    alwaysOffered: false,
    answer: async () => {
      throw new Error("gone");
    },
  };
  const store = new ApprovalStore();
  const { container } = render(
    <ApprovalStoreContext.Provider value={store}>
      <InlineApprovalBar scope={scope} items={[item("a-1", "Move the dentist"), item("a-2", "Move the dentist")]} hostItems={[host]} service={service} />
    </ApprovalStoreContext.Provider>,
  );
  expect(screen.getByText("3 approvals waiting. Scroll for the rest.")).toBeTruthy();
  const summaries = [...container.querySelectorAll(".approval-bar__summary")].map((element) => element.textContent);
  expect(summaries).toEqual(["Run a command in ~/src", "Move the dentist", "Move the dentist"]);
  expect(screen.getAllByText("same as above")).toHaveLength(1);
  expect(screen.queryByRole("button", { name: "Always allow" })).toBeNull();
  fireEvent.click(screen.getByRole("button", { name: "Allow" }));
  expect(await screen.findByText("That did not work.")).toBeTruthy();
});
