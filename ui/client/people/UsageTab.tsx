import { useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import { Meter } from "./Meter";
import { formatResetDay, formatStorage, formatUsedOfCap, storagePercent } from "./usageNumbers";

interface MyUsage {
  enabled?: boolean;
  package?: { name?: string; blurb?: string } | null;
  used_pct?: number | null;
  resets_at?: string | null;
  paused?: boolean;
  paused_text?: string;
  extra?: string;
  storage?: { used_bytes?: number; cap_bytes?: number | null } | null;
  storage_full_text?: string;
  where_it_went?: { label?: string; pct?: number }[];
}

/** The signed-in person's own allowance and storage. */
export function UsageTab() {
  const [usage, setUsage] = useState<MyUsage | null>(null);
  const [failed, setFailed] = useState(false);
  const begin = useRequestGuard();
  useEffect(() => {
    const current = begin();
    apiClient.getMyUsage().then(
      (answer) => current() && setUsage(isPlainObject(answer) ? (answer as MyUsage) : {}),
      () => current() && setFailed(true),
    );
  }, [begin]);

  if (failed) return <p role="alert" className="usage-line usage-line--error">Could not load your usage.</p>;
  if (usage === null) return <p role="status" className="settings-loading">…</p>;
  if (!usage.enabled) return null;
  if (!usage.package || typeof usage.used_pct !== "number") {
    return (
      <section className="usage-tab">
        <p>Usage is not limited</p>
      </section>
    );
  }
  const used = usage.storage?.used_bytes ?? 0;
  const cap = usage.storage?.cap_bytes ?? null;
  return (
    <section className="usage-tab">
      <header className="usage-tab__package">
        <h3>{usage.package.name}</h3>
        {usage.package.blurb ? <p className="usage-line">{usage.package.blurb}</p> : null}
      </header>
      <div className="usage-block">
        <h4>This month</h4>
        <Meter value={usage.used_pct} label="This month" />
        <p className="usage-line">
          {usage.used_pct}%{usage.resets_at ? ` · ${formatResetDay(usage.resets_at)}` : ""}
        </p>
        {usage.paused && usage.paused_text ? <p className="usage-line usage-line--warning">{usage.paused_text}</p> : null}
      </div>
      {usage.extra ? (
        <div className="usage-block">
          <h4>Extra usage</h4>
          <p className="usage-line">{usage.extra}</p>
        </div>
      ) : null}
      <div className="usage-block">
        <h4>Storage</h4>
        <Meter value={storagePercent(used, cap)} label="Storage" />
        <p className="usage-line">{cap === null ? `${formatStorage(used)} (no cap)` : formatUsedOfCap(used, cap)}</p>
        {usage.storage_full_text ? <p className="usage-line usage-line--warning">{usage.storage_full_text}</p> : null}
      </div>
      {usage.where_it_went && usage.where_it_went.length > 0 ? (
        <div className="usage-block">
          <h4>Where it went</h4>
          <ul className="usage-list">
            {usage.where_it_went.map((part, index) => (
              <li key={index}>
                <span>{part.label}</span> <span>{part.pct}%</span>
              </li>
            ))}
          </ul>
        </div>
      ) : null}
    </section>
  );
}
