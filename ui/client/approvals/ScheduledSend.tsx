import { useCallback, useEffect, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { captureGeneration } from "../kit/generationGuard";
import { cancelFailureNote, SEND_STATE_TEXT, sendStateOf, type SendState } from "./scheduledSend";
import { TimedOut, withinTime } from "./timeLimit";
import { Button } from "../kit";

/**
 * The approved message's send: looked up when shown, cancellable while it waits.
 * A cancel is never repeated on its own; after an unclear answer only a lookup follows.
 */
export function ScheduledSend({ id }: { id: string }) {
  const t = useTranslate();
  const [state, setState] = useState<SendState | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const request = useRef(0);

  const lookUp = useCallback(async (): Promise<SendState | null> => {
    request.current += 1;
    const mine = request.current;
    const current = captureGeneration(() => (mine === request.current ? 1 : 0));
    let found: SendState;
    try {
      found = sendStateOf(await withinTime(() => apiClient.chats.send(id)));
    } catch {
      found = "unknown";
    }
    if (!current()) return null;
    setState(found);
    return found;
  }, [id]);

  useEffect(() => {
    void lookUp();
  }, [lookUp]);

  const cancel = async () => {
    setBusy(true);
    setNote(null);
    const current = captureGeneration();
    let cancelled = false;
    try {
      const reply = await withinTime(() => apiClient.chats.cancelSend(id));
      cancelled = (reply as { result?: unknown }).result === "cancelled";
    } catch (error) {
      if (!current()) return;
      const status = typeof (error as { status?: unknown }).status === "number" ? (error as { status: number }).status : undefined;
      setNote(cancelFailureNote(status, error instanceof TimedOut));
      if (error instanceof TimedOut) setState("unknown");
    }
    if (!current()) return;
    if (cancelled) setState("cancelled");
    const after = await lookUp();
    if (after !== null && after !== "cancelled" && after !== "sent") setNote((previous) => previous ?? "approvals.send.cancelUnknown");
    setBusy(false);
  };

  if (state === null) return <p className="approval-send">{t("approvals.file.loading")}</p>;
  return (
    <div className="approval-send" data-state={state}>
      <p className="approval-send__state">{t(SEND_STATE_TEXT[state])}</p>
      {note !== null ? <p className="approval-send__note" role="alert">{t(note)}</p> : null}
      <div className="approval-send__actions">
        {state === "pending" ? (
          <Button disabled={busy} onClick={() => void cancel()}>
            {t("approvals.draft.cancel")}
          </Button>
        ) : null}
        {state === "pending" || state === "unknown" ? (
          <Button disabled={busy} onClick={() => void lookUp()}>
            {t("approvals.send.check")}
          </Button>
        ) : null}
      </div>
    </div>
  );
}
