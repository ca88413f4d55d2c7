import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { apiClient } from "../api/apiClient";
import { SessionChangedError } from "../api/errors";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, TextField } from "../kit";
import { isServiceOff } from "../kit/serviceOff";
import { useRequestGuard } from "../kit/useRequestGuard";
import { CalendarAccountCard } from "./CalendarAccountCard";
import { caldavName, calendarProblem, readCalendarAccounts, type CalendarAccount } from "./calendarRules";
import { ConnectionFlow } from "./ConnectionFlow";
import { announceAccountMade, onAccountMade } from "./handOver";
import { offeredToolkits, readConnections } from "./connections";
import { readPendingConnect, sessionStore, type Connection, type SignInProvider } from "./pendingConnect";
import { ServiceTile } from "./ServiceTile";
import { useHandedOver } from "./useHandedOver";

export interface CalendarSettingsProps {
  agents: readonly { id: string; name: string }[];
  reportError: (message: string) => void;
  /** The team calendars the person shares, drawn under the tiles by the team calendar's own screen. */
  sharedTeamCalendars?: ReactNode;
}

type Load = { state: "loading" } | { state: "off" } | { state: "failed" } | { state: "shown"; accounts: CalendarAccount[] };
type View = { name: "list" } | { name: "signin"; provider: SignInProvider } | { name: "caldav" };

const CALENDAR_TOOLKIT: Record<SignInProvider, string> = { google: "googlecalendar", microsoft: "outlook" };

/** A calendar sign-in a reload interrupted, when it was a new one of this tab's. */
function resumedView(): View {
  const pending = readPendingConnect(sessionStore(), Date.now());
  if (pending?.surface !== "calendar" || pending.replaces) return { name: "list" };
  return { name: "signin", provider: pending.provider };
}

/** The "Calendar" tab: calendar accounts from a sign-in or any CalDAV server, and what each agent may do with them. */
export function CalendarSettings({ agents, reportError, sharedTeamCalendars }: CalendarSettingsProps) {
  const t = useTranslate();
  const handed = useHandedOver("calendar");
  const [view, setView] = useState<View>(resumedView);
  const [load, setLoad] = useState<Load>({ state: "loading" });
  const [offered, setOffered] = useState<SignInProvider[]>([]);
  const [connections, setConnections] = useState<Connection[]>([]);
  const [adding, setAdding] = useState<string | null>(null);
  const guard = useRequestGuard();
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const reload = useCallback(async () => {
    const current = guard();
    try {
      const providers = offeredToolkits(await apiClient.connectionProviders().catch(() => null));
      const calendarProviders = (["google", "microsoft"] as const).filter((provider) => providers[provider].includes(CALENDAR_TOOLKIT[provider]));
      const signIns = calendarProviders.length > 0 ? readConnections(await apiClient.listConnections().catch(() => null)) : [];
      const accounts = readCalendarAccounts(await apiClient.listCalendarAccounts());
      if (!current()) return;
      setOffered(calendarProviders);
      setConnections(signIns);
      setLoad({ state: "shown", accounts });
    } catch (failure) {
      if (!current() || failure instanceof SessionChangedError) return;
      setLoad({ state: isServiceOff(failure) ? "off" : "failed" });
    }
  }, [guard]);

  useEffect(() => {
    void reload();
    return onAccountMade("calendar", () => void reload());
  }, [reload]);

  const toList = () => {
    setView({ name: "list" });
    void reload();
  };

  if (load.state === "off") return <p className="calendar-settings__off">{t("connect.calendar.unavailable")}</p>;

  if (view.name === "signin") {
    const provider = view.provider;
    const toolkit = CALENDAR_TOOLKIT[provider];
    return (
      <ConnectionFlow
        provider={provider}
        steps={[{ toolkit, label: t(provider === "google" ? "settings.tab.calendar" : "connect.both") }]}
        surface="calendar"
        start={(body) => apiClient.startConnection(body) as Promise<Record<string, unknown>>}
        check={(attempt) => apiClient.checkConnection(attempt) as Promise<Record<string, unknown>>}
        back={{ label: t("common.back"), onClick: toList }}
        onCancel={toList}
        onDone={(done) => {
          const connection = done[done.length - 1];
          if (!connection) return;
          void apiClient.createCalendarFromConnection(connection.id, null).then(
            () => {
              if (mounted.current) toList();
              else announceAccountMade("calendar");
            },
            (error) => {
              reportError(calendarProblem(error, t("connect.calendar.addFailed"), t));
              if (mounted.current) toList();
            },
          );
        }}
      />
    );
  }

  if (view.name === "caldav") return <CalDavForm onBack={toList} onConnected={toList} />;

  const accounts = load.state === "shown" ? load.accounts : [];
  // An Outlook sign-in made for mail can give its calendar too, once.
  const usedConnections = new Set(accounts.map((account) => account.connection_id));
  const outlookToAdd = connections.filter((connection) => connection.toolkit === "outlook" && connection.status === "active" && !usedConnections.has(connection.id));
  const pending = readPendingConnect(sessionStore(), Date.now());
  const addCalendarOf = async (connection: Connection) => {
    setAdding(connection.id);
    try {
      await apiClient.createCalendarFromConnection(connection.id, null);
    } catch (error) {
      reportError(calendarProblem(error, t("connect.calendar.addFailed"), t));
    } finally {
      if (mounted.current) setAdding(null);
      void reload();
    }
  };

  return (
    <section className="calendar-settings">
      <p className="calendar-settings__intro">{t("connect.calendar.desc")}</p>
      {load.state === "loading" ? <p role="status">{t("connect.manage.pendingRead")}</p> : null}
      {load.state === "failed" ? (
        <p role="alert">
          {t("connect.calendar.load")}{" "}
          <Button variant="quiet" size="small" onClick={() => void reload()}>
            {t("connect.retryLink")}
          </Button>
        </p>
      ) : null}
      {accounts.map((account) => {
        const connection = connections.find((candidate) => candidate.id === account.connection_id);
        const reconnectNow =
          connection !== undefined &&
          (handed.target?.connectionId === connection.id || (pending?.surface === "calendar" && pending.replaces === connection.id));
        return (
          <CalendarAccountCard
            key={account.id}
            account={account}
            connection={connection}
            agents={agents}
            reconnectNow={reconnectNow}
            reportError={reportError}
            onChanged={() => void reload()}
          />
        );
      })}
      {outlookToAdd.map((connection) => (
        <Button key={connection.id} busy={adding === connection.id} disabled={adding !== null} onClick={() => void addCalendarOf(connection)}>
          {t("connect.calendar.add", { address: connection.address })}
        </Button>
      ))}
      <h3>{t(accounts.length > 0 ? "connect.apps.another" : "mail.connect")}</h3>
      <div className="service-tiles">
        {offered.includes("google") ? (
          <ServiceTile
            mark="google"
            name={t("connect.calendar.googleTitle")}
            description={t("connect.calendar.googleDesc")}
            actionLabel={t("connect.calendar.google")}
            onAction={() => setView({ name: "signin", provider: "google" })}
          />
        ) : null}
        {offered.includes("microsoft") ? (
          <ServiceTile
            mark="microsoft"
            name={t("connect.calendar.msTitle")}
            description={t("connect.calendar.msDesc")}
            actionLabel={t("connect.calendar.microsoft")}
            onAction={() => setView({ name: "signin", provider: "microsoft" })}
          />
        ) : null}
        <ServiceTile
          mark="calendar"
          name={t("connect.calendar.other")}
          description={t("connect.calendar.otherDesc")}
          actionLabel={t("connect.calendar.otherAction")}
          onAction={() => setView({ name: "caldav" })}
        />
      </div>
      {/* The team calendars this person shares: the team calendar's own section. */}
      {sharedTeamCalendars}
    </section>
  );
}

/** "Connect another calendar (CalDAV)": the address, user name and app password of any CalDAV server. */
function CalDavForm({ onBack, onConnected }: { onBack: () => void; onConnected: () => void }) {
  const t = useTranslate();
  const [url, setUrl] = useState("");
  const [username, setUsername] = useState("");
  const [password, setPassword] = useState("");
  const [name, setName] = useState("");
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const guard = useRequestGuard();
  const ready = url.trim() !== "" && username.trim() !== "" && password !== "" && !busy;

  const connect = async () => {
    const current = guard();
    setBusy(true);
    setProblem(null);
    try {
      await apiClient.connectCalendarAccount({ display_name: caldavName(name, url, t), server_url: url.trim(), username: username.trim(), password });
      if (current()) onConnected();
    } catch (error) {
      if (current()) setProblem(calendarProblem(error, t("connect.calendar.failed"), t));
    } finally {
      if (current()) setBusy(false);
    }
  };

  return (
    <form
      className="calendar-settings__form"
      onSubmit={(event) => {
        event.preventDefault();
        if (ready) void connect();
      }}
    >
      <h3>{t("connect.calendar.form")}</h3>
      <p>{t("connect.calendar.help")}</p>
      <TextField label={t("connect.calendar.url")} type="url" value={url} placeholder={t("connect.calendar.exampleUrl")} onChange={(event) => setUrl(event.target.value)} />
      <TextField label={t("connect.calendar.username")} value={username} placeholder={t("connect.calendar.placeholder")} onChange={(event) => setUsername(event.target.value)} />
      <TextField label={t("connect.calendar.password")} type="password" autoComplete="new-password" value={password} onChange={(event) => setPassword(event.target.value)} />
      <TextField
        label={`${t("connect.calendar.name")} ${t("connect.calendar.optional")}`}
        value={name}
        placeholder={t("connect.calendar.exampleName")}
        onChange={(event) => setName(event.target.value)}
      />
      {problem ? <p role="alert">{problem}</p> : null}
      <Actions>
        <Button variant="quiet" onClick={onBack}>
          {t("common.back")}
        </Button>
        <Button type="submit" variant="primary" busy={busy} disabled={!ready}>
          {t("mail.connect")}
        </Button>
      </Actions>
    </form>
  );
}
