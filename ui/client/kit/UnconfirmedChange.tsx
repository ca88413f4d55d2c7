import { useEffect, useRef, useState } from "react";
import { useTranslate } from "../i18n/useTranslate";
import { Button } from "./Button";

export interface UnconfirmedChangeProps {
  /** Reads the current state and answers true when it shows the change was made. Never resends it. */
  check: () => Promise<boolean>;
  /** Called once a check has confirmed the change; the caller leaves its unconfirmed state. */
  onConfirmed: () => void;
}

/**
 * After a write whose outcome is unknown: the person may only look at the current
 * state, one check at a time. Nothing here sends the change again.
 */
export function UnconfirmedChange({ check, onConfirmed }: UnconfirmedChangeProps) {
  const translate = useTranslate();
  const [running, setRunning] = useState(false);
  const [failed, setFailed] = useState(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const run = async () => {
    if (running) return;
    setRunning(true);
    let confirmed = false;
    try {
      confirmed = await check();
    } catch {
      confirmed = false;
    }
    if (!mounted.current) return;
    setRunning(false);
    if (confirmed) onConfirmed();
    else setFailed(true);
  };

  return (
    <div className="unconfirmed-change" role="status">
      <p className="unconfirmed-change__text">{translate(failed ? "connect.manage.unconfirmed" : "connect.manage.onlyRead")}</p>
      <Button className="unconfirmed-change__check" disabled={running} busy={running} onClick={() => void run()}>
        {translate(running ? "connect.manage.pendingRead" : "connect.manage.checkStatus")}
      </Button>
    </div>
  );
}
