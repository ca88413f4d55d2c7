import { useEffect, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button } from "../kit";
import { type ErrorContext, type Wording } from "./errors";
import { isOver, onPair, onPairError, onStatus, onStatusError, startLink, type LinkState, type Step } from "./linkMachine";
import { QrCode } from "./QrCode";
import type { Mode } from "./status";

export interface LinkWording {
  scanTitle?: string;
  phoneStep?: string;
  exitLabel?: string;
  errorContext?: ErrorContext;
}

export interface WhatsAppLinkStepProps {
  accountId: string;
  mode: Mode;
  onLinked: () => void;
  onBack: () => void;
  /** Leaves the flow after a failure that retrying cannot mend. */
  onExit: () => void;
  onRemove: () => void;
  /** Replacements for the account's own pairing and status reads (team numbers use their own). */
  pair?: (accountId: string) => Promise<unknown>;
  status?: (accountId: string) => Promise<unknown>;
  wording?: LinkWording;
}

const SCAN_KEY: Record<Mode, string> = { dedicated: "whatsapp.scanOvra", self_chat: "whatsapp.scanOwn", shared: "whatsapp.teamScan" };
const OPEN_KEY: Record<Mode, string> = { dedicated: "whatsapp.openOvra", self_chat: "whatsapp.openOwn", shared: "whatsapp.teamOpen" };

export function useWording() {
  const t = useTranslate();
  return (wording: Wording) => ("key" in wording ? t(wording.key) : wording.text);
}

const fields = (answer: unknown): Record<string, unknown> => (answer && typeof answer === "object" ? (answer as Record<string, unknown>) : {});

/**
 * Shows the code to scan and follows the pairing until the phone is linked, the code
 * expires or the link fails. One timer at a time, cleared whenever the step ends.
 */
export function WhatsAppLinkStep({ accountId, mode, onLinked, onBack, onExit, onRemove, pair, status, wording = {} }: WhatsAppLinkStepProps) {
  const t = useTranslate();
  const say = useWording();
  const [state, setState] = useState<LinkState>(startLink);
  const [attempt, setAttempt] = useState(0);
  const calls = useRef({ pair, status, onLinked });
  calls.current = { pair, status, onLinked };

  useEffect(() => {
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let current = startLink();
    setState(current);
    const readPair = (id: string) => (calls.current.pair ?? apiClient.whatsapp.pair)(id);
    const readStatus = (id: string) => (calls.current.status ?? apiClient.whatsapp.status)(id);

    const apply = (step: Step) => {
      if (!live) return;
      current = step.state;
      setState(current);
      if (step.next === "pair") void askPair();
      else if (step.next === "poll") timer = setTimeout(() => void askStatus(), current.delay);
      else if (current.phase === "linked") calls.current.onLinked();
    };
    const askPair = async () => {
      try {
        apply(onPair(current, fields(await readPair(accountId))));
      } catch (error) {
        apply(onPairError(current, error));
      }
    };
    const askStatus = async () => {
      timer = undefined;
      try {
        apply(onStatus(current, fields(await readStatus(accountId))));
      } catch (error) {
        apply(onStatusError(current, error));
      }
    };
    void askPair();
    return () => {
      live = false;
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [accountId, attempt]);

  const restart = () => setAttempt((count) => count + 1);
  let line: string;
  if (state.phase === "failed" && state.failure) line = say(state.failure.wording);
  else if (state.phase === "expired") line = t("whatsapp.expired");
  else if (state.phase === "scanned") line = t("whatsapp.scanned");
  else if (state.phase === "waiting") line = t("whatsapp.waiting");
  else line = t("whatsapp.getting");
  const kind = state.failure?.kind;
  const dead = state.phase === "failed" && kind !== "retry";

  return (
    <section className="wa-link" data-phase={state.phase}>
      <h3>{wording.scanTitle ?? t(SCAN_KEY[mode])}</h3>
      <div className="wa-link__body">
        <ol className="wa-link__how">
          <li>{wording.phoneStep ?? t(OPEN_KEY[mode])}</li>
          <li>
            {t("whatsapp.settings")} <strong>{t("whatsapp.devices")}</strong> {t("whatsapp.linkDevice")}
          </li>
          <li>{t("whatsapp.point")}</li>
        </ol>
        <div className="wa-qr">
          {state.qr !== null && (state.phase === "waiting" || state.phase === "scanned") ? (
            <QrCode text={state.qr} label={t("whatsapp.qrLabel")} />
          ) : (
            <div className="wa-qr__slot">{state.phase === "expired" ? t("whatsapp.qrExpired") : state.phase === "starting" ? null : t("whatsapp.noCode")}</div>
          )}
          <p className="wa-qr__note">{t("whatsapp.refresh")}</p>
        </div>
      </div>
      <p className="wa-link__live" role="status" aria-live="polite">
        {line}
      </p>
      {state.shaky && !isOver(state) ? <p className="wa-link__notice">{t("whatsapp.shaky")}</p> : null}
      <Actions align="between">
        <Button variant="quiet" onClick={dead ? onExit : onBack}>
          {dead ? (wording.exitLabel ?? t("whatsapp.backAccounts")) : t("common.back")}
        </Button>
        {kind === "remove" ? (
          <Button variant="danger" onClick={onRemove}>
            {t("whatsapp.removeAccount")}
          </Button>
        ) : null}
        {state.phase === "expired" ? (
          <Button variant="primary" onClick={restart}>
            {t("whatsapp.newCode")}
          </Button>
        ) : null}
        {state.phase === "failed" && kind === "retry" ? (
          <Button variant="primary" onClick={restart}>
            {t("whatsapp.retry")}
          </Button>
        ) : null}
      </Actions>
    </section>
  );
}
