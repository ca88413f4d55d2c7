import { ApiError } from "../errors";
import { downloadCall, named, op, operation, requestOf, type Id } from "../operation";
import { apiFetch, apiRequest } from "../requestCore";
import type { Availability, Settled } from "../types";

async function settleApproval<T = Settled>(id: Id, decision: "approve" | "reject"): Promise<T> {
  if (decision !== "approve" && decision !== "reject") throw new TypeError("An approval is approved or rejected.");
  // A redirect could carry the decision somewhere else: refuse it.
  const { method, path } = requestOf("settleApproval", { parameters: [id, decision] });
  const response = await apiFetch(path, { method, redirect: "error" });
  if (!response.ok) {
    let detail: unknown;
    try {
      detail = ((await response.json()) as { detail?: unknown } | null)?.detail;
    } catch {
      detail = undefined;
    }
    throw new ApiError(typeof detail === "string" ? detail : response.statusText, response.status);
  }
  return (await response.json()) as T;
}

const probe = operation<Availability>();

/** Approvals, the inbox and its notices and invitations, read marks, routing, deliverables and what the server offers. */
export const inboxOperations = {
  getApprovals: op("getApprovals", () => ({})),
  getApproval: named("getApproval", async <T = unknown>(id: Id, onUnauthorized?: () => void) => {
    const { path } = requestOf("getApproval", { parameters: [id] });
    return apiRequest<T>(path, { cache: "no-store" }, onUnauthorized);
  }),
  settleApproval: named("settleApproval", settleApproval),
  getInbox: op("getInbox", () => ({})),
  markThreadRead: op("markThreadRead", (threadId: Id) => ({ parameters: [threadId] })),
  dismissNotice: op("dismissNotice", (noticeId: Id) => ({ parameters: [noticeId] })),
  joinInvitation: op("joinInvitation", (invitationId: Id) => ({ parameters: [invitationId] })),
  declineInvitation: op("declineInvitation", (invitationId: Id) => ({ parameters: [invitationId] })),
  correctRouting: op("correctRouting", (decisionId: Id, target: unknown) => ({ parameters: [decisionId], body: { target } })),
  downloadDeliverable: named("downloadDeliverable", async (id: Id, name: string) =>
    downloadCall("downloadDeliverable", { parameters: [id] }, name),
  ),
  getTerminalAvailability: probe("getTerminalAvailability", () => ({})),
  getDmChatViewAvailability: probe("getDmChatViewAvailability", () => ({})),
  getAttachmentsAvailability: probe("getAttachmentsAvailability", () => ({})),
  getUnifiedDmsAvailability: probe("getUnifiedDmsAvailability", () => ({})),
  getAgentDmsAvailability: probe("getAgentDmsAvailability", () => ({})),
  getAgentDms: op("getAgentDms", () => ({})),
};
