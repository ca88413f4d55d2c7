import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { Button, Checkbox, TextField } from "../kit";
import { useRequestGuard } from "../kit/useRequestGuard";
import { AccountRemoval } from "../connect/AccountRemoval";
import { AccountReconnect, ColumnLegend, LostAccessBanner } from "../connect/AccountCardParts";
import type { Connection } from "../connect/pendingConnect";
import { auditSentence, type MailAuditEntry } from "./auditSentence";
import {
  agentsWithAccess,
  errorWords,
  MAIL_PERMISSIONS,
  sentMailGrants,
  signInProviderOf,
  testProblem,
  toggledMailGrants,
  type MailAccount,
  type MailGrant,
  type MailPermission,
} from "./mailAccounts";
import { committedSendLimit } from "./sendLimit";

export interface MailAccountCardProps {
  account: MailAccount;
  connection: Connection | undefined;
  agents: readonly { id: string; name: string; is_default?: unknown }[];
  reconnectNow: boolean;
  reportError: (message: string) => void;
  onChanged: () => void;
}

const PERMISSION_KEYS: Record<MailPermission, { label: string; hint: string; aria: string }> = {
  read: { label: "mail.read", hint: "mail.readHint", aria: "mail.readAria" },
  draft: { label: "mail.draft", hint: "mail.draftHint", aria: "mail.draftAria" },
  send: { label: "mail.send", hint: "mail.sendHint", aria: "mail.sendAria" },
};

/** "just now", "{n}m ago", "{n}h ago", "{n}d ago" or "never". */
function lastCheck(iso: string | null, now: number, t: (key: string, values?: Record<string, number>) => string): string {
  const time = iso ? Date.parse(iso) : Number.NaN;
  if (!Number.isFinite(time)) return t("mail.never");
  const minutes = Math.floor(Math.max(0, now - time) / 60_000);
  if (minutes < 1) return t("mail.now");
  if (minutes < 60) return t("mail.minutesAgo", { n: minutes });
  if (minutes < 24 * 60) return t("mail.hoursAgo", { n: Math.floor(minutes / 60) });
  return t("mail.daysAgo", { n: Math.floor(minutes / (24 * 60)) });
}

function readAudit(answer: unknown): MailAuditEntry[] {
  const rows = (answer as { audit?: unknown } | null)?.audit;
  if (!Array.isArray(rows)) return [];
  return rows
    .filter((row): row is Record<string, unknown> => typeof row === "object" && row !== null && typeof (row as { op?: unknown }).op === "string")
    .slice(0, 30)
    .map((row, index) => ({
      id: String(row.id ?? index),
      agent_id: String(row.agent_id ?? ""),
      op: row.op as string,
      allowed: row.allowed === true,
      detail: typeof row.detail === "object" && row.detail !== null ? (row.detail as MailAuditEntry["detail"]) : null,
      ts: String(row.ts ?? ""),
    }));
}

/** One mailbox: its health and test, what each agent may do with it, its activity, reconnect and removal. */
export function MailAccountCard({ account, connection, agents, reconnectNow, reportError, onChanged }: MailAccountCardProps) {
  const t = useTranslate();
  const [grants, setGrants] = useState<Record<string, MailGrant>>(account.grants);
  const [limits, setLimits] = useState<Record<string, string>>({});
  const [testing, setTesting] = useState(false);
  const [removing, setRemoving] = useState(false);
  const [activity, setActivity] = useState<MailAuditEntry[] | null>(null);
  const needsReconnect = connection?.status === "needs_reconnect";
  const [reconnecting, setReconnecting] = useState(reconnectNow && needsReconnect);
  const guard = useRequestGuard(account.id);
  const provider = signInProviderOf(account);
  useEffect(() => setGrants(account.grants), [account.grants]);

  const write = async (next: Record<string, MailGrant>) => {
    const before = grants;
    setGrants(next);
    const current = guard();
    try {
      await apiClient.setMailGrants(account.id, sentMailGrants(next));
    } catch (error) {
      if (!current()) return;
      setGrants(before);
      reportError(errorWords(error) || t("mail.grantsError"));
    }
  };

  const commitLimit = (agentId: string) => {
    const typed = limits[agentId];
    const entry = grants[agentId];
    setLimits(({ [agentId]: _dropped, ...rest }) => rest);
    if (typed === undefined || !entry) return;
    const limit = committedSendLimit(typed, entry.send_limit_per_day);
    if (limit !== null) void write({ ...grants, [agentId]: { ...entry, send_limit_per_day: limit } });
  };

  const test = async () => {
    setTesting(true);
    try {
      const problem = testProblem(account, await apiClient.testMailAccount(account.id), t("mail.needsReconnect"));
      if (problem !== null) reportError(`${account.address}: ${problem || t("mail.unknown")}`);
    } catch (error) {
      reportError(`${account.address}: ${errorWords(error)}`);
    } finally {
      setTesting(false);
      onChanged();
    }
  };

  const homeAgent = agents.find((agent) => agent.is_default === true)?.id;
  const loadActivity = useCallback(async () => {
    const current = guard();
    try {
      const answer = await apiClient.getMailAudit(account.id);
      if (current()) setActivity(readAudit(answer));
    } catch {
      if (current()) setActivity([]);
    }
  }, [account.id, guard]);

  if (reconnecting && connection) {
    return (
      <AccountReconnect
        connection={connection}
        label={t("settings.tab.email")}
        surface="mail"
        address={account.address}
        lead={t("mail.lostLead")}
        onClose={() => setReconnecting(false)}
        onDone={() => {
          setReconnecting(false);
          onChanged();
        }}
      />
    );
  }

  const health = account.last_test_ok === true ? "is-ok" : account.last_test_ok === false ? "is-bad" : "is-unknown";
  const count = agentsWithAccess({ ...account, grants });
  return (
    <article className="account-card" aria-label={account.address}>
      <header className="account-card__head">
        <span className={`account-card__dot ${health}`} title={t("mail.lastCheck", { when: lastCheck(account.last_test_at, Date.now(), t) })} />
        <strong className="account-card__name">{account.address}</strong>
        <span className="account-card__meta">
          {provider === "google" ? "Google" : provider === "microsoft" ? "Microsoft" : account.imap_host} · {t("mail.access", { count })}
        </span>
        <Button variant="quiet" size="small" busy={testing} disabled={testing} onClick={() => void test()}>
          {t("mail.test")}
        </Button>
        <Button variant="quiet" size="small" onClick={() => setRemoving(true)}>
          {t("connect.remove.label")}
        </Button>
      </header>
      {removing ? (
        <AccountRemoval
          label={account.address}
          kind="email"
          id={account.id}
          provider={provider ?? undefined}
          address={provider ? account.address : undefined}
          remove={() => apiClient.deleteMailAccount(account.id)}
          onChanged={onChanged}
          onFailed={reportError}
          onClose={() => setRemoving(false)}
        />
      ) : null}
      {needsReconnect ? <LostAccessBanner who={t("mail.thisAccount")} onReconnect={() => setReconnecting(true)} /> : null}
      <table className="account-card__grants">
        <thead>
          <tr>
            <th scope="col">{t("mail.agent")}</th>
            {MAIL_PERMISSIONS.map((perm) => (
              <th key={perm} scope="col">
                {t(PERMISSION_KEYS[perm].label)}
              </th>
            ))}
            <th scope="col">{t("mail.limit")}</th>
          </tr>
        </thead>
        <tbody>
          {agents.map((agent) => {
            const entry = grants[agent.id];
            return (
              <tr key={agent.id}>
                <th scope="row">{agent.name}</th>
                {MAIL_PERMISSIONS.map((perm) => (
                  <td key={perm}>
                    <Checkbox
                      aria-label={t(PERMISSION_KEYS[perm].aria, { agent: agent.name })}
                      checked={entry?.perms.includes(perm) ?? false}
                      onCheckedChange={(on) => void write(toggledMailGrants(grants, agent.id, perm, on))}
                    />
                  </td>
                ))}
                <td>
                  {entry?.perms.includes("send") ? (
                    <span className="account-card__limit">
                      <TextField
                        aria-label={t("mail.limitLabel", { agent: agent.name })}
                        inputMode="numeric"
                        value={limits[agent.id] ?? String(entry.send_limit_per_day)}
                        onChange={(event) => setLimits((shown) => ({ ...shown, [agent.id]: event.target.value }))}
                        onBlur={() => commitLimit(agent.id)}
                        onKeyDown={(event) => {
                          if (event.key === "Enter") commitLimit(agent.id);
                        }}
                      />
                      {t("mail.day")}
                    </span>
                  ) : null}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <ColumnLegend entries={MAIL_PERMISSIONS.map((perm) => ({ term: t(PERMISSION_KEYS[perm].label), meaning: t(PERMISSION_KEYS[perm].hint) }))} />
      <Button variant="quiet" size="small" aria-expanded={activity !== null} onClick={() => (activity ? setActivity(null) : void loadActivity())}>
        {t("mail.activity")}
      </Button>
      {activity ? (
        activity.length === 0 ? (
          <p className="account-card__hint">{t("mail.emptyActivity")}</p>
        ) : (
          <ul className="account-card__activity">
            {activity.map((entry) => {
              const line = auditSentence(entry, agents, homeAgent, t);
              return (
                <li key={entry.id} className={line.refused ? "is-refused" : undefined}>
                  <span>{line.text}</span> <span className="account-card__age">{lastCheck(entry.ts, Date.now(), t)}</span>
                </li>
              );
            })}
          </ul>
        )
      ) : null}
    </article>
  );
}
