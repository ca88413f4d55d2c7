// The words for how a finished approval ended, in the bar and in the pane.
import { statusLabelKey } from "./approvalRecord";
import { whatsappAccount } from "./whatsappLine";
import type { ApprovalEntry, ApprovalRecord } from "./types";

/** The bar's feedback for a finished approval: a catalog key, or the server's own explanation. */
export function barOutcome(entry: ApprovalEntry | undefined, card: ApprovalRecord | undefined): { key: string } | { text: string } {
  if (entry?.phase === "failed") return entry.detail !== undefined ? { text: entry.detail } : { key: "approvals.settleFailed" };
  switch (card?.status) {
    case "applied":
      return { key: "approvals.result.applied" };
    case "rejected":
      return { key: "approvals.result.rejected" };
    case "failed":
      return { key: "approvals.bar.settleFailed" };
    case "withdrawn":
      return { key: "approvals.state.withdrawn" };
    case "expired":
      return { key: "approvals.state.expired" };
    default:
      return { key: "approvals.state.stale" };
  }
}

export type PaneOutcome =
  | { kind: "failed"; text?: string; followUp: boolean }
  | { kind: "own"; key: string }
  | { kind: "elsewhere"; stateKey: string | null }
  | { kind: "whatsapp"; key: string | null; failed: boolean }
  | null;

/** How the pane tells a settled approval's end: a failure, the user's own decision, or one taken elsewhere. */
export function paneOutcome(entry: ApprovalEntry | undefined, card: ApprovalRecord | undefined): PaneOutcome {
  if (card === undefined) return null;
  const finished = entry?.phase === "done" || entry?.phase === "failed";
  const settledHere = finished || card.status !== "pending";
  if (!settledHere) return null;
  const fromWhatsapp = whatsappAccount(card) !== null;
  if (entry?.phase === "failed" || (entry?.phase === "done" && card.status === "failed" && !fromWhatsapp)) {
    return { kind: "failed", text: entry?.phase === "failed" ? entry.detail : undefined, followUp: true };
  }
  if (entry?.choice === "reject" && card.status === "rejected") return { kind: "own", key: "approvals.result.rejected" };
  if (entry?.choice === "approve" && card.status === "applied") return { kind: "own", key: "approvals.result.applied" };
  if (fromWhatsapp) {
    const keys: Record<string, string> = {
      approved: "approvals.result.approved",
      applied: "approvals.result.applied",
      rejected: "approvals.result.rejected",
    };
    return { kind: "whatsapp", key: Object.hasOwn(keys, card.status) ? keys[card.status]! : null, failed: card.status === "failed" };
  }
  if (card.status === "pending") return null;
  return { kind: "elsewhere", stateKey: card.status === "approved" ? null : statusLabelKey(card.status) };
}
