import { useEffect, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button } from "../kit";
import { useRequestGuard } from "../kit/useRequestGuard";
import { gatherRemoval, removalQuestion, runRemoval, type RemovalPlan, type RemovalSubject } from "./removalPlan";

export interface AccountRemovalProps extends RemovalSubject {
  /** The account's own delete, for an account without a sign-in. */
  remove: () => Promise<unknown>;
  /** After a removal, failed or not: the tab reads its list again. */
  onChanged: () => void;
  onFailed: (message: string) => void;
  /** Cancel, or the account is gone: the question closes. A failed removal keeps it open. */
  onClose: () => void;
}

type Phase = { name: "gathering" } | { name: "asking"; plan: RemovalPlan } | { name: "removing"; plan: RemovalPlan };

/**
 * "Remove…" of a mail or calendar account: first what else goes with its sign-in, then
 * the question naming it, then the removal, one part after the other. Cancel has the
 * focus first, so a stray Enter never removes anything.
 */
export function AccountRemoval(props: AccountRemovalProps) {
  const t = useTranslate();
  const [phase, setPhase] = useState<Phase>({ name: "gathering" });
  const guard = useRequestGuard();
  const cancelRef = useRef<HTMLButtonElement>(null);
  const { label, kind, id, provider, address } = props;

  const gather = async () => {
    const current = guard();
    setPhase({ name: "gathering" });
    const plan = await gatherRemoval({ label, kind, id, provider, address }, apiClient);
    if (current()) setPhase({ name: "asking", plan });
  };
  useEffect(() => {
    void gather();
    // Gathered once for the account; a failed removal gathers again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useEffect(() => {
    if (phase.name === "asking") cancelRef.current?.focus();
  }, [phase.name]);

  const confirm = async (plan: RemovalPlan) => {
    const current = guard();
    setPhase({ name: "removing", plan });
    try {
      await runRemoval({ label, kind, id, provider, address }, plan, apiClient, props.remove);
      if (!current()) return;
      props.onClose();
      props.onChanged();
    } catch {
      if (!current()) return;
      props.onFailed(t("connect.remove.failed", { label }));
      props.onChanged();
      void gather();
    }
  };

  if (phase.name === "gathering") {
    return (
      <div className="account-removal" role="status">
        {t("connect.remove.check", { label })}
      </div>
    );
  }
  const { plan } = phase;
  const removing = phase.name === "removing";
  return (
    <div className="account-removal" role="alertdialog" aria-labelledby={`remove-${id}`}>
      <p id={`remove-${id}`} className="account-removal__title">
        <strong>{t("connect.remove.title", { label })}</strong>
      </p>
      {removalQuestion({ label, kind, id, provider, address }, plan, t).map((sentence) => (
        <p key={sentence}>{sentence}</p>
      ))}
      <Actions>
        <Button ref={cancelRef} variant="secondary" disabled={removing} onClick={props.onClose}>
          {t("common.cancel")}
        </Button>
        <Button variant="danger" busy={removing} disabled={removing} onClick={() => void confirm(plan)}>
          {removing ? t("connect.remove.busy") : t("common.remove")}
        </Button>
      </Actions>
    </div>
  );
}
