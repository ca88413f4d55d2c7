import { useEffect, useId, useRef, useState } from "react";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { Button } from "../../client/kit";

type CardState = "ready" | "busy" | "done";

interface ConfirmationCardProps {
  organization: string;
  address: string;
  onContinue: () => Promise<boolean>;
  onEdit?: () => void;
}

/**
 * The address as it will be saved, shown once more before anything is written. Continue
 * runs the setup at most once at a time; a declined question brings the card back.
 */
export function ConfirmationCard({ organization, address, onContinue, onEdit }: ConfirmationCardProps) {
  const translate = useDesktopTranslate();
  const id = useId();
  const [state, setState] = useState<CardState>("ready");
  const running = useRef(false);
  const continueButton = useRef<HTMLButtonElement>(null);
  const doneLine = useRef<HTMLParagraphElement>(null);

  useEffect(() => {
    if (state === "done") doneLine.current?.focus();
    else if (state === "ready") continueButton.current?.focus();
  }, [state]);

  const proceed = async () => {
    if (running.current) return;
    running.current = true;
    setState("busy");
    let result = false;
    try {
      result = await onContinue();
    } finally {
      if (!result) running.current = false;
      setState(result ? "done" : "ready");
    }
  };

  if (state === "done") {
    return (
      <p ref={doneLine} tabIndex={-1} role="status" className="installer-done">
        {translate("desktop.install.done")}
      </p>
    );
  }
  const busy = state === "busy";
  const described = ["check", "org-term", "org", "address-term", "address", "mismatch"].map((part) => `${id}-${part}`);
  return (
    <div className="installer-card">
      <p id={`${id}-check`}>{translate("desktop.install.manualCheck")}</p>
      <dl>
        <dt id={`${id}-org-term`}>{translate("desktop.install.organization")}</dt>
        <dd id={`${id}-org`}>
          <bdi>{organization}</bdi>
        </dd>
        <dt id={`${id}-address-term`}>{translate("desktop.install.address")}</dt>
        <dd id={`${id}-address`} dir="ltr">
          {address}
        </dd>
      </dl>
      <p id={`${id}-mismatch`}>{translate("desktop.install.mismatch")}</p>
      <Button disabled={busy} onClick={onEdit}>
        {translate("desktop.install.edit")}
      </Button>
      <Button
        ref={continueButton}
        variant="primary"
        aria-describedby={described.join(" ")}
        aria-disabled={busy || undefined}
        onClick={() => void proceed()}
      >
        {translate("desktop.install.continue")}
      </Button>
      <p role="status">{busy ? translate("desktop.install.busy") : ""}</p>
    </div>
  );
}
