import { useEffect, useState } from "react";
import { Button, IconCopy } from "../kit";
import { pairingNote } from "./modelRules";

export interface IssuedCode {
  code: string;
  expires_in: number;
  grants_session: boolean;
}

/** A single-use pairing code counting down to its expiry, after which it is gone. */
export function PairingCode({ issued, onExpired }: { issued: IssuedCode; onExpired: () => void }) {
  const [left, setLeft] = useState(Math.max(0, Math.floor(issued.expires_in)));
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    const started = Date.now();
    const timer = setInterval(() => {
      const remaining = Math.max(0, Math.floor(issued.expires_in - (Date.now() - started) / 1000));
      setLeft(remaining);
      if (remaining === 0) clearInterval(timer);
    }, 1000);
    return () => clearInterval(timer);
  }, [issued]);
  useEffect(() => {
    if (left === 0) onExpired();
  }, [left, onExpired]);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(timer);
  }, [copied]);
  if (left === 0) return null;
  return (
    <div className="pairing-code" role="group" aria-label="Pairing code">
      <code className="pairing-code__code">{issued.code}</code>
      <Button
        size="small"
        icon={IconCopy}
        onClick={() =>
          navigator.clipboard?.writeText(issued.code).then(
            () => setCopied(true),
            () => undefined,
          )
        }
      >
        {copied ? "Copied" : "Copy"}
      </Button>
      <span className="usage-line">{pairingNote(left, issued.grants_session)}</span>
    </div>
  );
}
