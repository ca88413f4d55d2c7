import { useEffect, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, TextField } from "../kit";
import { useRequestGuard } from "../kit/useRequestGuard";
import { ConnectionFlow } from "../connect/ConnectionFlow";
import type { FlowStep } from "../connect/connectionFlowMachine";
import { announceAccountMade } from "../connect/handOver";
import { clearPendingConnect, sessionStore, type Connection, type SignInProvider } from "../connect/pendingConnect";
import { ImapAccountSave, type ImapTestResult } from "./imapAccountSave";
import { canTestAndSave, detectedSettings, fallbackSettings, mailDomain, typedPort, type ServerSettings } from "./imapSettings";
import { errorWords, mailConnectionOf } from "./mailAccounts";

/** What this server can add beside a mailbox. */
export interface MailAbilities {
  signIn: boolean;
  calendar: readonly SignInProvider[];
  files: readonly SignInProvider[];
}

export type MailStart = { kind: "provider"; provider: SignInProvider } | { kind: "other" };

export interface MailAddFlowProps {
  start: MailStart;
  abilities: MailAbilities;
  /** The address and From name a resumed sign-in remembered. */
  address?: string;
  displayName?: string;
  /** An "other" start whose sign-in a reload interrupted: back to that sign-in. */
  signingInWith?: SignInProvider;
  reportError: (message: string) => void;
  /** A mailbox was made: the list reads again. */
  onMade: () => void;
  onClose: () => void;
}

const FILES_TOOLKIT: Record<SignInProvider, string> = { google: "googledrive", microsoft: "one_drive" };

/** The steps of a provider's sign-in: its mail, then (when offered) its calendar and files. */
export function mailSteps(provider: SignInProvider, abilities: MailAbilities, t: (key: string) => string): FlowStep[] {
  const calendar = abilities.calendar.includes(provider);
  const steps: FlowStep[] =
    provider === "microsoft"
      ? [{ toolkit: "outlook", label: t(calendar ? "mail.both" : "settings.tab.email") }]
      : [{ toolkit: "gmail", label: t("settings.tab.email") }, ...(calendar ? [{ toolkit: "googlecalendar", label: t("settings.tab.calendar"), optional: true }] : [])];
  if (abilities.files.includes(provider)) steps.push({ toolkit: FILES_TOOLKIT[provider], label: t("mail.files"), optional: true });
  return steps;
}

type Mode = { name: "signin"; provider: SignInProvider } | { name: "imap" } | { name: "connectedAs"; address: string };

/** Adding a mailbox: a Google or Microsoft sign-in, or IMAP and SMTP with an app password. */
export function MailAddFlow(props: MailAddFlowProps) {
  const t = useTranslate();
  const { abilities, reportError } = props;
  const fromOther = props.start.kind === "other";
  const [mode, setMode] = useState<Mode>(
    props.start.kind === "provider"
      ? { name: "signin", provider: props.start.provider }
      : props.signingInWith
        ? { name: "signin", provider: props.signingInWith }
        : { name: "imap" },
  );
  const [address, setAddress] = useState(props.address ?? "");
  const [displayName, setDisplayName] = useState(props.displayName ?? "");
  const [password, setPassword] = useState("");
  const [showSender, setShowSender] = useState(fromOther || (props.displayName ?? "") !== "");
  const [stepsDone, setStepsDone] = useState(0);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  // What this sign-in has made already, by connection: each is made once.
  const made = useRef({ mail: new Set<string>(), calendar: new Set<string>(), files: new Set<string>() });

  const makeMail = async (connection: Connection): Promise<boolean> => {
    if (made.current.mail.has(connection.id)) return false;
    made.current.mail.add(connection.id);
    try {
      await apiClient.createMailFromConnection({ connection_id: connection.id, display_name: displayName.trim() });
      if (mounted.current) props.onMade();
      return true;
    } catch (error) {
      made.current.mail.delete(connection.id);
      reportError(errorWords(error) || t("mail.addError"));
      return false;
    }
  };
  const makeCalendar = async (connection: Connection) => {
    if (made.current.calendar.has(connection.id)) return;
    made.current.calendar.add(connection.id);
    try {
      await apiClient.createCalendarFromConnection(connection.id, null);
    } catch (error) {
      made.current.calendar.delete(connection.id);
      reportError(t("mail.calendarFailed", { error: errorWords(error) || t("mail.unknown") }));
    }
  };
  const makeFiles = async (connection: Connection) => {
    if (made.current.files.has(connection.id)) return;
    made.current.files.add(connection.id);
    try {
      await apiClient.createFilesFromConnection(connection.id);
    } catch (error) {
      made.current.files.delete(connection.id);
      reportError(t("mail.filesFailed", { error: errorWords(error) }));
    }
  };
  const msCalendar = abilities.calendar.includes("microsoft");
  const makeFor = async (connection: Connection) => {
    if (connection.toolkit === "googledrive" || connection.toolkit === "one_drive") await makeFiles(connection);
    else if (connection.toolkit === "googlecalendar") await makeCalendar(connection);
    else {
      const mail = await makeMail(connection);
      if (connection.toolkit === "outlook" && msCalendar) await makeCalendar(connection);
      return mail;
    }
    return false;
  };

  const finish = async (connections: Connection[]) => {
    const mailConnection = mailConnectionOf(connections);
    let mailMade = false;
    if (mailConnection) mailMade = await makeFor(mailConnection);
    for (const connection of connections) if (connection !== mailConnection) await makeFor(connection);
    if (!mounted.current) {
      if (mailMade) announceAccountMade("email");
      return;
    }
    const signedInAs = mailConnection?.address ?? "";
    if (fromOther && address.trim() !== "" && signedInAs.toLowerCase() !== address.trim().toLowerCase()) setMode({ name: "connectedAs", address: signedInAs });
    else props.onClose();
  };

  if (mode.name === "connectedAs") {
    return (
      <section className="mail-add">
        <p role="status">{t("mail.signedIn", { address: mode.address })}</p>
        <Actions>
          <Button variant="primary" onClick={props.onClose}>
            {t("common.done")}
          </Button>
        </Actions>
      </section>
    );
  }

  if (mode.name === "imap") {
    return (
      <ImapForm
        address={address}
        setAddress={setAddress}
        password={password}
        setPassword={setPassword}
        displayName={displayName}
        setDisplayName={setDisplayName}
        signInAvailable={abilities.signIn}
        onSignIn={(provider) => {
          // The sign-in never needs the typed password: it is not kept behind the person's back.
          setPassword("");
          setMode({ name: "signin", provider });
        }}
        reportError={reportError}
        onSaved={() => {
          props.onMade();
          props.onClose();
        }}
        onCancel={props.onClose}
      />
    );
  }

  const locked = stepsDone > 0;
  return (
    <ConnectionFlow
      provider={mode.provider}
      steps={mailSteps(mode.provider, abilities, t)}
      surface="mail"
      withCalendar={mode.provider === "microsoft" && msCalendar}
      remember={{ address, displayName }}
      start={(body) => apiClient.startConnection(body) as Promise<Record<string, unknown>>}
      check={(attempt) => apiClient.checkConnection(attempt) as Promise<Record<string, unknown>>}
      onStepDone={(connection) => {
        setStepsDone((count) => count + 1);
        void makeFor(connection);
      }}
      onDone={(connections) => void finish(connections)}
      onCancel={props.onClose}
      back={{ label: t("common.back"), onClick: props.onClose }}
    >
      <div className="mail-add__fields">
        {fromOther ? <TextField label={t("mail.address")} type="email" value={address} disabled={locked} onChange={(event) => setAddress(event.target.value)} /> : null}
        {showSender ? (
          <TextField
            label={`${t("mail.sender")} ${t("mail.optional")}`}
            value={displayName}
            placeholder={t("mail.name")}
            disabled={locked}
            onChange={(event) => setDisplayName(event.target.value)}
          />
        ) : (
          <Button variant="quiet" size="small" onClick={() => setShowSender(true)}>
            {t("mail.addSender")}
          </Button>
        )}
        {fromOther && !locked ? (
          <Button
            variant="quiet"
            size="small"
            onClick={() => {
              clearPendingConnect(sessionStore());
              setMode({ name: "imap" });
            }}
          >
            {t("mail.manual")}
          </Button>
        ) : null}
      </div>
    </ConnectionFlow>
  );
}

interface ImapFormProps {
  address: string;
  setAddress: (value: string) => void;
  password: string;
  setPassword: (value: string) => void;
  displayName: string;
  setDisplayName: (value: string) => void;
  signInAvailable: boolean;
  onSignIn: (provider: SignInProvider) => void;
  reportError: (message: string) => void;
  onSaved: () => void;
  onCancel: () => void;
}

function SettingsChip({ protocol, host, port, ssl }: { protocol: string; host: string; port: number; ssl: boolean }) {
  const t = useTranslate();
  return (
    <span className="mail-add__chip">
      <strong>{protocol}</strong> {host}:{port} {t(ssl ? "mail.ssl" : "mail.starttls")}
    </span>
  );
}

/** "Connect other email": the address, an app password, the detected (or typed) servers, and the test. */
function ImapForm(props: ImapFormProps) {
  const t = useTranslate();
  const [settings, setSettings] = useState<ServerSettings | null>(null);
  const [detecting, setDetecting] = useState(false);
  const [editing, setEditing] = useState(false);
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<ImapTestResult | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [save] = useState(() => new ImapAccountSave(apiClient));
  const detected = useRef("");
  const guard = useRequestGuard();

  const reportLeftBehind = (address: string | null) => {
    if (address) props.reportError(t("mail.leftBehind", { address }));
  };

  const detect = async () => {
    const domain = mailDomain(props.address);
    if (domain === "" || domain === detected.current) return;
    detected.current = domain;
    const current = guard();
    setDetecting(true);
    try {
      const answer = (await apiClient.mailAutoconfig(domain)) as { provider?: unknown } | null;
      if (!current()) return;
      const found = detectedSettings(answer);
      setSettings(found ?? fallbackSettings(domain));
      if (!found) setEditing(true);
      const provider = answer?.provider;
      if (props.signInAvailable && (provider === "google" || provider === "microsoft")) props.onSignIn(provider);
    } catch {
      if (!current()) return;
      setSettings(fallbackSettings(domain));
      setEditing(true);
    } finally {
      if (current()) setDetecting(false);
    }
  };

  const testAndSave = async () => {
    if (!settings) return;
    const current = guard();
    setBusy(true);
    setProblem(null);
    try {
      const outcome = await save.testAndSave({ address: props.address, password: props.password, displayName: props.displayName, settings });
      reportLeftBehind(outcome.leftBehind);
      if (!current()) return;
      setResult(outcome);
      if (outcome.passed) props.onSaved();
    } catch (error) {
      if (current()) setProblem(errorWords(error) || t("mail.saveError"));
    } finally {
      if (current()) setBusy(false);
    }
  };

  const cancel = () => {
    clearPendingConnect(sessionStore());
    void save.cancel().then(reportLeftBehind);
    props.onCancel();
  };

  const edit = (field: keyof ServerSettings, value: string) =>
    setSettings((current) => (current ? { ...current, [field]: field.endsWith("_port") ? typedPort(value) : value } : current));

  return (
    <form
      className="mail-add mail-add--imap"
      onSubmit={(event) => {
        event.preventDefault();
        if (canTestAndSave(props.address, props.password, settings) && !busy) void testAndSave();
      }}
    >
      <h3>{t("mail.other")}</h3>
      <TextField
        label={t("mail.address")}
        type="email"
        value={props.address}
        placeholder={t("mail.example")}
        onChange={(event) => props.setAddress(event.target.value)}
        onBlur={() => void detect()}
      />
      <TextField
        label={t("mail.password")}
        type="password"
        autoComplete="new-password"
        placeholder={t("mail.appPassword")}
        value={props.password}
        onChange={(event) => props.setPassword(event.target.value)}
      />
      <TextField label={`${t("mail.sender")} ${t("mail.optional")}`} value={props.displayName} placeholder={t("mail.name")} onChange={(event) => props.setDisplayName(event.target.value)} />
      {detecting ? <p role="status">{t("mail.detecting")}</p> : null}
      {settings ? (
        <div className="mail-add__servers">
          <SettingsChip protocol={t("mail.imap")} host={settings.imap_host} port={settings.imap_port} ssl={settings.imap_ssl} />
          <SettingsChip protocol={t("mail.smtp")} host={settings.smtp_host} port={settings.smtp_port} ssl={settings.smtp_ssl} />
          <Button variant="quiet" size="small" aria-expanded={editing} onClick={() => setEditing((open) => !open)}>
            {t(editing ? "mail.hide" : "mail.edit")}
          </Button>
        </div>
      ) : null}
      {settings && editing ? (
        <div className="mail-add__editor">
          {(["imap", "smtp"] as const).map((protocol) => (
            <div key={protocol} className="mail-add__protocol">
              <TextField label={t("mail.host", { protocol: t(`mail.${protocol}`) })} value={settings[`${protocol}_host`]} onChange={(event) => edit(`${protocol}_host`, event.target.value)} />
              <TextField
                label={t("mail.port")}
                inputMode="numeric"
                aria-label={`${t(`mail.${protocol}`)} ${t("mail.port")}`}
                value={String(settings[`${protocol}_port`])}
                onChange={(event) => edit(`${protocol}_port`, event.target.value)}
              />
            </div>
          ))}
        </div>
      ) : null}
      {result && !result.passed ? (
        <div className="mail-add__result" role="alert">
          <p>
            {t("mail.imap")}: {result.imap.ok ? t("mail.connected") : (result.imap.error ?? "")}
          </p>
          <p>
            {t("mail.smtp")}: {result.smtp.ok ? t("mail.connected") : (result.smtp.error ?? "")}
          </p>
          <p>
            {t("mail.retryHint")} <strong>{t("mail.retryTest")}</strong> {t("mail.retryAfter")}
          </p>
        </div>
      ) : null}
      {problem ? <p role="alert">{problem}</p> : null}
      <Actions>
        <Button variant="secondary" onClick={cancel}>
          {t("common.cancel")}
        </Button>
        <Button type="submit" variant="primary" busy={busy} disabled={busy || !canTestAndSave(props.address, props.password, settings)}>
          {t(result && !result.passed ? "mail.retryTest" : "mail.testSave")}
        </Button>
      </Actions>
    </form>
  );
}
