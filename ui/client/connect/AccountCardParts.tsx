import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { Button } from "../kit";
import { ConnectionFlow } from "./ConnectionFlow";
import type { Connection, ConnectSurface } from "./pendingConnect";

/** "Ovra lost access to this account…" with its Reconnect button. */
export function LostAccessBanner({ who, onReconnect }: { who: string; onReconnect: () => void }) {
  const t = useTranslate();
  return (
    <div className="account-card__banner" role="alert">
      <span>{t("connect.lostWho", { who })}</span>
      <Button variant="primary" size="small" onClick={onReconnect}>
        {t("connect.reconnect")}
      </Button>
    </div>
  );
}

export interface AccountReconnectProps {
  connection: Connection;
  /** The step's label ("Email", "Calendar", "Email and calendar"). */
  label: string;
  surface: ConnectSurface;
  address: string;
  lead: string;
  onClose: () => void;
  onDone: () => void;
}

/** The sign-in that gives an account back the access it lost, on the same connection. */
export function AccountReconnect({ connection, label, surface, address, lead, onClose, onDone }: AccountReconnectProps) {
  const t = useTranslate();
  return (
    <article className="account-card">
      <ConnectionFlow
        provider={connection.provider}
        steps={[{ toolkit: connection.toolkit, label }]}
        replaces={connection.id}
        surface={surface}
        title={t("connect.reconnectTitle", { address })}
        lead={lead}
        start={(body) => apiClient.startConnection(body) as Promise<Record<string, unknown>>}
        check={(attempt) => apiClient.checkConnection(attempt) as Promise<Record<string, unknown>>}
        onCancel={onClose}
        onDone={onDone}
      />
    </article>
  );
}

/** "What each column means" under a permission table. */
export function ColumnLegend({ entries }: { entries: readonly { term: string; meaning: string }[] }) {
  const t = useTranslate();
  return (
    <details className="account-card__legend">
      <summary>{t("connect.calendar.hint")}</summary>
      <dl>
        {entries.map((entry) => (
          <div key={entry.term}>
            <dt>{entry.term}</dt>
            <dd>{entry.meaning}</dd>
          </div>
        ))}
      </dl>
    </details>
  );
}
