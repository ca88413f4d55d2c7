import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useLocale } from "../i18n/useLocale";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, Checkbox } from "../kit";
import { useRequestGuard } from "../kit/useRequestGuard";
import { AccountReconnect, ColumnLegend, LostAccessBanner } from "./AccountCardParts";
import { AccountRemoval } from "./AccountRemoval";
import {
  activityAge,
  CALENDAR_PERMISSIONS,
  calendarAccountMeta,
  calendarAccountName,
  calendarProblem,
  calendarsInUseLine,
  ownFirst,
  readCalendarGrants,
  readCalendars,
  toggledGrants,
  type AccountCalendar,
  type CalendarAccount,
  type CalendarGrants,
  type CalendarPermission,
} from "./calendarRules";
import type { Connection } from "./pendingConnect";

export interface CalendarAccountCardProps {
  account: CalendarAccount;
  /** The sign-in behind the account, when it has one. */
  connection: Connection | undefined;
  agents: readonly { id: string; name: string }[];
  /** Open the reconnect at once: a notice or a resumed sign-in asked for it. */
  reconnectNow: boolean;
  reportError: (message: string) => void;
  onChanged: () => void;
}

interface AuditEntry {
  id: string;
  line: string;
  at: string;
  allowed: boolean;
}

const PERMISSION_KEYS: Record<CalendarPermission, { label: string; hint: string; aria: string }> = {
  read: { label: "connect.calendar.read", hint: "connect.calendar.readHint", aria: "connect.calendar.readAria" },
  create: { label: "connect.calendar.create", hint: "connect.calendar.createHint", aria: "connect.calendar.createAria" },
  modify: { label: "connect.calendar.modify", hint: "connect.calendar.modifyHint", aria: "connect.calendar.modifyAria" },
};

function readAudit(answer: unknown): AuditEntry[] {
  const entries = (answer as { entries?: unknown } | null)?.entries;
  if (!Array.isArray(entries)) return [];
  return entries
    .filter((entry): entry is Record<string, unknown> => typeof entry === "object" && entry !== null && typeof (entry as { line?: unknown }).line === "string")
    .map((entry, index) => ({ id: String(entry.id ?? index), line: entry.line as string, at: String(entry.at ?? ""), allowed: entry.allowed !== false }));
}

/** One calendar account: the calendars agents use, each agent's permissions, its activity, reconnect and removal. */
export function CalendarAccountCard({ account, connection, agents, reconnectNow, reportError, onChanged }: CalendarAccountCardProps) {
  const t = useTranslate();
  const { locale, language } = useLocale();
  const name = calendarAccountName(account, t);
  const [calendars, setCalendars] = useState<AccountCalendar[]>([]);
  const [grants, setGrants] = useState<CalendarGrants>({});
  // Every tick sends every agent's permissions: until they have been read, a tick would
  // overwrite what the server holds with what this card does not know.
  const [grantsRead, setGrantsRead] = useState(false);
  const [calendarsRead, setCalendarsRead] = useState(false);
  const [saving, setSaving] = useState(false);
  const [expanded, setExpanded] = useState(false);
  const [choosing, setChoosing] = useState<string[] | null>(null);
  const [activity, setActivity] = useState<AuditEntry[] | null>(null);
  const [removing, setRemoving] = useState(false);
  const needsReconnect = connection?.status === "needs_reconnect";
  const [reconnecting, setReconnecting] = useState(reconnectNow && needsReconnect);
  const guard = useRequestGuard(account.id);

  useEffect(() => {
    let live = true;
    apiClient.listCalendarCalendars(account.id).then(
      (answer) => {
        if (!live) return;
        setCalendars(readCalendars(answer));
        setCalendarsRead(true);
      },
      () => live && setCalendars([]),
    );
    apiClient.getCalendarGrants(account.id).then(
      (answer) => {
        if (!live) return;
        setGrants(readCalendarGrants(answer));
        setGrantsRead(true);
      },
      () => live && setGrants({}),
    );
    return () => {
      live = false;
    };
  }, [account.id]);

  const showing = activity !== null;
  const loadActivity = useCallback(async () => {
    const current = guard();
    try {
      const answer = await apiClient.getCalendarAudit(account.id);
      if (current()) setActivity(readAudit(answer));
    } catch {
      if (current()) setActivity([]);
    }
  }, [account.id, guard]);
  // The lines are the server's sentences in the person's language: read again when it changes.
  useEffect(() => {
    if (showing) void loadActivity();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [language]);

  const tick = async (agentId: string, permission: CalendarPermission, on: boolean) => {
    const before = grants;
    const next = toggledGrants(grants, agentId, permission, on);
    setGrants(next);
    setSaving(true);
    const current = guard();
    try {
      const answer = await apiClient.setCalendarGrants(account.id, next);
      if (current()) setGrants(readCalendarGrants(answer));
    } catch (error) {
      if (!current()) return;
      setGrants(before);
      reportError(calendarProblem(error, t("connect.calendar.grantsFailed"), t));
    } finally {
      if (current()) setSaving(false);
    }
  };

  const saveInUse = async (checked: string[]) => {
    const current = guard();
    try {
      const ordered = ownFirst(calendars).filter((calendar) => checked.includes(calendar.id)).map((calendar) => calendar.id);
      const answer = await apiClient.setCalendarsInUse(account.id, ordered);
      if (!current()) return;
      setCalendars(readCalendars(answer));
      setChoosing(null);
    } catch (error) {
      if (current()) reportError(calendarProblem(error, t("connect.calendar.saveFailed"), t));
    }
  };

  if (reconnecting && connection) {
    return (
      <AccountReconnect
        connection={connection}
        label={t(connection.toolkit === "outlook" ? "connect.both" : "settings.tab.calendar")}
        surface="calendar"
        address={connection.address}
        lead={t("connect.calendar.lost")}
        onClose={() => setReconnecting(false)}
        onDone={() => {
          setReconnecting(false);
          onChanged();
        }}
      />
    );
  }

  const inUse = calendarsInUseLine(calendars, expanded, t);
  const anyGrant = Object.keys(grants).length > 0;
  const provider = account.provider === "google" || account.provider === "microsoft" ? account.provider : undefined;
  return (
    <article className="account-card" aria-label={name}>
      <header className="account-card__head">
        <strong className="account-card__name">{name}</strong>
        <span className="account-card__meta">{calendarAccountMeta(account, t)}</span>
        {saving ? <span className="account-card__busy" role="status" aria-label="…" /> : null}
        <Button variant="quiet" size="small" onClick={() => setRemoving(true)}>
          {t("connect.remove.label")}
        </Button>
      </header>
      {removing ? (
        <AccountRemoval
          label={name}
          kind="calendar"
          id={account.id}
          provider={provider}
          address={provider ? (connection?.address ?? account.username) : undefined}
          remove={() => apiClient.deleteCalendarAccount(account.id)}
          onChanged={onChanged}
          onFailed={reportError}
          onClose={() => setRemoving(false)}
        />
      ) : null}
      {needsReconnect ? <LostAccessBanner who={t("connect.calendar.this")} onReconnect={() => setReconnecting(true)} /> : null}
      <p className="account-card__calendars">
        {inUse.text}
        {inUse.more > 0 ? (
          <Button variant="quiet" size="small" onClick={() => setExpanded(true)}>
            {t("connect.calendar.more", { n: inUse.more })}
          </Button>
        ) : null}{" "}
        <Button variant="quiet" size="small" disabled={!calendarsRead} onClick={() => setChoosing(calendars.filter((calendar) => calendar.in_use).map((calendar) => calendar.id))}>
          {t("connect.calendar.pick")}
        </Button>
      </p>
      {choosing ? (
        <fieldset className="account-card__choose">
          <legend>{t("connect.calendar.choose")}</legend>
          <p className="account-card__hint">{t("connect.calendar.which")}</p>
          {ownFirst(calendars).map((calendar) => (
            <Checkbox
              key={calendar.id}
              label={calendar.name}
              hint={provider ? t(calendar.own ? "connect.calendar.yours" : calendar.read_only ? "connect.calendar.readOnly" : "connect.calendar.shared") : undefined}
              checked={choosing.includes(calendar.id)}
              onCheckedChange={(on) => setChoosing((list) => (list ? (on ? [...list, calendar.id] : list.filter((id) => id !== calendar.id)) : list))}
            />
          ))}
          <Actions>
            <Button variant="secondary" onClick={() => setChoosing(null)}>
              {t("common.cancel")}
            </Button>
            <Button variant="primary" onClick={() => void saveInUse(choosing)}>
              {t("common.save")}
            </Button>
          </Actions>
        </fieldset>
      ) : null}
      <table className="account-card__grants">
        <thead>
          <tr>
            <th scope="col">{t("connect.calendar.agent")}</th>
            {CALENDAR_PERMISSIONS.map((permission) => (
              <th key={permission} scope="col">
                {t(PERMISSION_KEYS[permission].label)}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {agents.map((agent) => (
            <tr key={agent.id}>
              <th scope="row">{agent.name}</th>
              {CALENDAR_PERMISSIONS.map((permission) => (
                <td key={permission}>
                  <Checkbox
                    aria-label={t(PERMISSION_KEYS[permission].aria, { agent: agent.name })}
                    checked={grants[agent.id]?.includes(permission) ?? false}
                    disabled={!grantsRead}
                    onCheckedChange={(on) => void tick(agent.id, permission, on)}
                  />
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
      {anyGrant ? null : <p className="account-card__hint">{t("connect.calendar.nobody")}</p>}
      <ColumnLegend entries={CALENDAR_PERMISSIONS.map((permission) => ({ term: t(PERMISSION_KEYS[permission].label), meaning: t(PERMISSION_KEYS[permission].hint) }))} />
      <Button variant="quiet" size="small" aria-expanded={showing} onClick={() => (showing ? setActivity(null) : void loadActivity())}>
        {t("connect.activity")}
      </Button>
      {activity ? (
        activity.length === 0 ? (
          <p className="account-card__hint">{t("connect.calendar.empty")}</p>
        ) : (
          <ul className="account-card__activity">
            {activity.map((entry) => (
              <li key={entry.id} className={entry.allowed ? undefined : "is-refused"}>
                <span>{entry.line}</span> <span className="account-card__age">{activityAge(entry.at, Date.now(), locale, t)}</span>
              </li>
            ))}
          </ul>
        )
      ) : null}
    </article>
  );
}
