import { useEffect, useState, useSyncExternalStore } from "react";
import { useTranslate } from "../i18n/useTranslate";
import { Button } from "../kit";

// How long a lost connection may last before the banner says so, and how long
// the "back" notice stays: a blip of a second or two shows nothing at all.
const BANNER_DELAY_MS = 3000;
const BACK_NOTICE_MS = 3000;

interface ConnectionBannerProps {
  connected: boolean;
  refused: boolean;
  setupFailed: boolean;
  onRetry: () => void;
}

type Phase = "quiet" | "down" | "back";

function subscribeOnline(notify: () => void): () => void {
  window.addEventListener("online", notify);
  window.addEventListener("offline", notify);
  return () => {
    window.removeEventListener("online", notify);
    window.removeEventListener("offline", notify);
  };
}

const readOnline = () => navigator.onLine;

function CheckIcon() {
  return (
    <svg className="connection-banner__icon" viewBox="0 0 16 16" aria-hidden="true">
      <path d="M3 8.5l3 3 7-7" fill="none" stroke="currentColor" strokeWidth="2" />
    </svg>
  );
}

/** Tells the user that the realtime connection is lost, and when it is back. */
export function ConnectionBanner({ connected, refused, setupFailed, onRetry }: ConnectionBannerProps) {
  const t = useTranslate();
  const online = useSyncExternalStore(subscribeOnline, readOnline, () => true);
  const [phase, setPhase] = useState<Phase>("quiet");

  useEffect(() => {
    if (refused) {
      setPhase("quiet");
      return;
    }
    if (!connected) {
      const timer = setTimeout(() => setPhase("down"), BANNER_DELAY_MS);
      return () => clearTimeout(timer);
    }
    setPhase((previous) => (previous === "quiet" ? "quiet" : "back"));
    return undefined;
  }, [connected, refused]);

  useEffect(() => {
    if (phase !== "back") return;
    const timer = setTimeout(() => setPhase("quiet"), BACK_NOTICE_MS);
    return () => clearTimeout(timer);
  }, [phase]);

  if (refused) {
    if (!setupFailed) return null;
    return (
      <div className="connection-banner connection-banner--failed" role="status">
        <span className="connection-banner__text">{t("connection.banner.setupFailed")}</span>
      </div>
    );
  }

  if (phase === "down" && !connected) {
    return (
      <div className="connection-banner" role="status">
        <span className="connection-banner__spinner" aria-hidden="true" />
        <span className="connection-banner__text">
          {t(online ? "connection.banner.lost" : "connection.banner.offline")}
        </span>
        <Button className="connection-banner__retry" onClick={onRetry}>
          {t("connection.retryNow")}
        </Button>
      </div>
    );
  }

  if (phase === "back" && connected) {
    return (
      <div className="connection-banner connection-banner--back" role="status">
        <CheckIcon />
        <span className="connection-banner__text">{t("connection.banner.back")}</span>
      </div>
    );
  }

  return null;
}
