import { useTranslate } from "../i18n/useTranslate";
import type { ApprovalTracker } from "./useApprovalTracker";
import { Button } from "../kit";

/** What is known about the decision, with the only actions that are safe: read again, or repeat the same decision. */
export function ApprovalStatusLine({ tracker }: { tracker: ApprovalTracker }) {
  const t = useTranslate();
  const status = tracker.status;
  if (status === null) return null;
  const choiceWord = (choice: "approve" | "reject") => t(choice === "approve" ? "approvals.approve" : "approvals.reject");
  return (
    <div className="approval-status" data-phase={tracker.phase}>
      <p className="approval-status__text" role="status" tabIndex={-1} ref={tracker.statusRef as React.RefObject<HTMLParagraphElement>}>
        {t(status.text)}
        {status.detail !== undefined ? <span className="approval-status__detail"> {status.detail}</span> : null}
      </p>
      {status.hint !== undefined ? (
        <p className="approval-status__hint">
          {t(status.hint.key, status.hint.choice !== undefined ? { choice: choiceWord(status.hint.choice) } : undefined)}
        </p>
      ) : null}
      <div className="approval-status__actions">
        {status.check !== null ? (
          <Button className="approval-status__check" disabled={status.check.disabled} onClick={tracker.check}>
            {t("approvals.check")}
          </Button>
        ) : null}
        {status.openInbox ? <p className="approval-status__inbox">{t("approvals.openInbox")}</p> : null}
        {status.retry !== null ? (
          <Button className="approval-status__retry" onClick={tracker.retry}>
            {t("approvals.retrySame", { choice: choiceWord(status.retry) })}
          </Button>
        ) : null}
      </div>
    </div>
  );
}
