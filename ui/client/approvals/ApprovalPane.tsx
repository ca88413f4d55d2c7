import { useLocale } from "../i18n/useLocale";
import { useTranslate } from "../i18n/useTranslate";
import { ApprovalCard } from "./ApprovalCard";
import { ApprovalStatusLine } from "./ApprovalStatusLine";
import { statusLabelKey } from "./approvalRecord";
import { paneOutcome } from "./outcome";
import { ScheduledSend } from "./ScheduledSend";
import type { ApprovalInboxItem, ApprovalsService } from "./types";
import { useApprovalTracker } from "./useApprovalTracker";
import { useWhatsappLabels } from "./useWhatsappLabels";
import { whatsappAccount, whatsappLine } from "./whatsappLine";
import { Button } from "../kit";

export interface ApprovalPaneProps {
  item: ApprovalInboxItem;
  service: ApprovalsService | undefined;
  /** The agent's name, for the advice after a failure. */
  agentName?: string;
  realtimeConnected?: boolean;
  onChange?: () => void;
  onBack?: () => void;
}

/** One approval opened from the inbox: read first, then decided, with how it ended. */
export function ApprovalPane({ item, service, agentName, realtimeConnected, onChange, onBack }: ApprovalPaneProps) {
  const t = useTranslate();
  const { locale } = useLocale();
  const tracker = useApprovalTracker({ id: item.action_id, service, onChange, item, paneMode: true, realtimeConnected });
  const entry = tracker.entry;
  const card = tracker.card;
  const outcome = paneOutcome(entry, card);
  const labels = useWhatsappLabels(whatsappAccount(card) !== null);
  const approvedSend = card?.tool_name === "message_send" && (card.status === "approved" || card.status === "applied");

  let subtitle: string;
  if (approvedSend) subtitle = t("approvals.state.approved");
  else if (outcome !== null && card !== undefined) subtitle = t(statusLabelKey(card.status));
  else if (entry?.phase === undefined) subtitle = t("approvals.checking");
  else if (tracker.busy || card === undefined) subtitle = t("approvals.state.unconfirmed");
  else subtitle = t("approvals.state.pending");

  const decidable =
    tracker.decidable && outcome === null && entry?.choice === undefined && entry?.blocked !== true && entry?.recorded !== true;
  const line = whatsappLine(card, labels, new Date(), locale, t);

  return (
    <section className="approval-pane" data-approval={item.action_id} data-phase={tracker.phase ?? ""}>
      <header className="approval-pane__header">
        {onBack !== undefined ? (
          <Button onClick={onBack}>
            {t("approvals.back")}
          </Button>
        ) : null}
        <h2 className="approval-pane__title">{card?.description || t("approvals.title")}</h2>
        <p className="approval-pane__subtitle">{subtitle}</p>
      </header>
      {outcome !== null ? (
        <div className="approval-pane__outcome" role="status" tabIndex={-1} ref={tracker.statusRef as React.RefObject<HTMLDivElement>}>
          {outcome.kind === "failed" ? (
            <p>
              {outcome.text ?? t("approvals.bar.settleFailed")}
              {agentName !== undefined ? ` ${t("approvals.result.followUp", { agent: agentName })}` : ""}
            </p>
          ) : null}
          {outcome.kind === "own" ? <p>{t(outcome.key)}</p> : null}
          {outcome.kind === "elsewhere" && outcome.stateKey !== null ? (
            <p>{t("approvals.result.settledElsewhere", { state: t(outcome.stateKey).toLocaleLowerCase(locale) })}</p>
          ) : null}
          {outcome.kind === "whatsapp" ? (
            <p className="approval-pane__whatsapp">
              <span aria-hidden="true" className="approval-pane__whatsapp-icon" />
              {outcome.failed ? t("approvals.bar.settleFailed") : outcome.key !== null ? t(outcome.key) : null}
              {line !== null ? <span className="approval-pane__whatsapp-line"> {line}</span> : null}
            </p>
          ) : null}
        </div>
      ) : null}
      {card !== undefined ? (
        <ApprovalCard card={card} decidable={decidable && service !== undefined} busy={tracker.busy} onDecide={(choice) => tracker.settle(item.action_id, choice)} />
      ) : null}
      <ApprovalStatusLine tracker={tracker} />
      {approvedSend ? <ScheduledSend id={item.action_id} /> : null}
    </section>
  );
}
