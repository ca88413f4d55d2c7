import { useEffect, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, IconCopy } from "../kit";
import { errorCode, whatsappError, type Wording } from "./errors";
import { expiryMs, POLL_MS, type FailureKind } from "./linkMachine";
import { useWording } from "./WhatsAppLinkStep";

type Phase = "getting" | "waiting" | "verified" | "expired" | "failed";

export interface VerifyStepProps {
  accountId: string;
  linkedNumber: string | null;
  onVerified: () => void;
  onRelink: () => void;
  onExit: () => void;
}

const kindOf = (code: string): FailureKind =>
  code === "not_paired" ? "relink" : code === "not_found" ? "gone" : code === "banned" || code === "jid_already_paired" ? "remove" : "retry";

/** Asks for a code the owner sends from their phone, then waits until the server saw it. */
export function VerifyStep({ accountId, linkedNumber, onVerified, onRelink, onExit }: VerifyStepProps) {
  const t = useTranslate();
  const say = useWording();
  const [phase, setPhase] = useState<Phase>("getting");
  const [code, setCode] = useState<string | null>(null);
  const [failure, setFailure] = useState<{ wording: Wording; kind: FailureKind } | null>(null);
  const [attempt, setAttempt] = useState(0);
  const [copied, setCopied] = useState(false);
  const verified = useRef(onVerified);
  verified.current = onVerified;

  useEffect(() => {
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let expiry = Number.POSITIVE_INFINITY;
    setPhase("getting");
    setCode(null);
    setFailure(null);
    const poll = async () => {
      timer = undefined;
      if (Date.now() >= expiry) {
        setPhase("expired");
        return;
      }
      try {
        const answer = (await apiClient.whatsapp.status(accountId)) as { owner_verified?: unknown };
        if (!live) return;
        if (answer?.owner_verified === true) {
          setPhase("verified");
          verified.current();
          return;
        }
      } catch {
        if (!live) return;
      }
      if (Date.now() >= expiry) setPhase("expired");
      else timer = setTimeout(() => void poll(), Math.min(POLL_MS, Math.max(0, expiry - Date.now())));
    };
    apiClient.whatsapp.startVerification(accountId).then(
      (answer) => {
        if (!live) return;
        setCode(String(answer.code));
        expiry = expiryMs(answer.expires_at) ?? Number.POSITIVE_INFINITY;
        setPhase("waiting");
        timer = setTimeout(() => void poll(), POLL_MS);
      },
      (error: unknown) => {
        if (!live) return;
        setFailure({ wording: whatsappError(error), kind: kindOf(errorCode(error)) });
        setPhase("failed");
      },
    );
    return () => {
      live = false;
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [accountId, attempt]);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(timer);
  }, [copied]);

  const message = code === null ? "" : `OVRA ${code}`;
  const copy = () => {
    void navigator.clipboard?.writeText(message).then(
      () => setCopied(true),
      () => undefined,
    );
  };
  const again = () => setAttempt((count) => count + 1);

  return (
    <section className="wa-verify" data-phase={phase}>
      <h3>{t("whatsapp.prove")}</h3>
      <p>
        {t("whatsapp.from")} <em>{t("whatsapp.phone")}</em>
        {t("whatsapp.sendTo")} {linkedNumber ? <strong>{linkedNumber}</strong> : null}
        {t("whatsapp.only")}
      </p>
      <div className="wa-verify__code">
        <code aria-label={t("whatsapp.copyCode")}>{message === "" ? t("whatsapp.codePlaceholder") : message}</code>
        <Button icon={IconCopy} variant="secondary" disabled={message === "" || phase !== "waiting"} onClick={copy}>
          {copied ? t("whatsapp.copied") : t("whatsapp.copy")}
        </Button>
      </div>
      <p className="wa-link__live" role="status" aria-live="polite">
        {phase === "waiting" ? t("whatsapp.valid") : phase === "expired" ? t("whatsapp.codeExpired") : phase === "failed" && failure ? say(failure.wording) : null}
      </p>
      <Actions>
        {phase === "expired" ? (
          <Button variant="primary" onClick={again}>
            {t("whatsapp.newCode")}
          </Button>
        ) : null}
        {phase === "failed" && failure?.kind === "relink" ? (
          <Button variant="primary" onClick={onRelink}>
            {t("whatsapp.relink")}
          </Button>
        ) : null}
        {phase === "failed" && (failure?.kind === "gone" || failure?.kind === "remove") ? (
          <Button variant="secondary" onClick={onExit}>
            {t("whatsapp.backAccounts")}
          </Button>
        ) : null}
        {phase === "failed" && failure?.kind === "retry" ? (
          <Button variant="primary" onClick={again}>
            {t("whatsapp.retry")}
          </Button>
        ) : null}
      </Actions>
    </section>
  );
}
