import { useCallback, useEffect, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { SessionChangedError } from "../api/errors";
import { useLocale } from "../i18n/useLocale";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, Select, Switch, Tabs, TextField } from "../kit";
import { agoTime, clockTime, dayAndMonth, isToday } from "../kit/relativeTimes";
import { serverSentence } from "../kit/serverMessage";
import { UnconfirmedChange } from "../kit/UnconfirmedChange";
import { CredentialPicker } from "./CredentialPicker";
import { confirmsAgentCredential, confirmsDisconnect, confirmsWrite, type PageWrite } from "./pageChecks";
import {
  hostOf,
  readAgentCredentials,
  readCredentialChoices,
  readServer,
  readServers,
  sameServer,
  shownName,
  type AgentCredential,
  type CredentialChoices,
  type ToolAgent,
  type ToolServer,
} from "./records";
import { ToolActivityLog } from "./ToolActivityLog";
import { ToolServerAccess } from "./ToolServerAccess";
import { ToolSorting } from "./ToolSorting";
import { useWriteGuard } from "./useWriteGuard";

export interface ToolServerPageProps {
  server: ToolServer;
  /** Just confirmed by a check: shown as read, without reading it again. */
  confirmed?: boolean;
  agents: readonly ToolAgent[];
  agentsStatus: "loading" | "ready" | "failed";
  retryAgents: () => void;
  servers: readonly ToolServer[];
  onChanged: (server: ToolServer) => void;
  onDisconnected: (id: string) => void;
  /** Asks to sign in again to a file system's account. */
  onReconnect?: (server: ToolServer) => void;
  onAllActivity: () => void;
  onBack: () => void;
}

type Tab = "overview" | "tools" | "who" | "activity";
const NAME_LIMIT = 80;
const AGO = { now: "connect.log.now", minutes: "connect.log.minutes", hours: "connect.log.hours" };

interface Unconfirmed {
  write: PageWrite;
  reason: string;
  /** The server as it was before the write, which the check compares against. */
  before: ToolServer;
}

type Picker = { state: "loading" } | { state: "loaded"; choices: CredentialChoices; chosen: string | null } | null;

function earlier(a: string | null, b: string | null): string | null {
  if (!a) return b;
  if (!b) return a;
  return Date.parse(a) <= Date.parse(b) ? a : b;
}

/** One connected system: its state, its settings and credentials, and its tools, grants and activity as tabs. */
export function ToolServerPage(props: ToolServerPageProps) {
  const { confirmed = false, agents, agentsStatus, retryAgents, servers, onChanged, onDisconnected, onReconnect, onAllActivity, onBack } = props;
  const t = useTranslate();
  const { locale } = useLocale();
  const [server, setServer] = useState(props.server);
  const [tab, setTab] = useState<Tab>("overview");
  const [writing, setWriting] = useState(false);
  const [unconfirmed, setUnconfirmed] = useState<Unconfirmed | null>(null);
  const [notice, setNotice] = useState<string | null>(confirmed ? t("connect.manage.readCurrent") : null);
  const [failure, setFailure] = useState<string | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [picker, setPicker] = useState<Picker>(null);
  const [agentCredentials, setAgentCredentials] = useState<AgentCredential[] | "failed" | null>(null);
  const [giving, setGiving] = useState<{ agent: string; choices: CredentialChoices | null; chosen: string | null } | null>(null);
  const [confirmingDisconnect, setConfirmingDisconnect] = useState(false);
  const { beginWrite, beginRead } = useWriteGuard(server.id);
  const pickerGeneration = useRef(0);
  const cancelButton = useRef<HTMLButtonElement>(null);
  const name = shownName(server);

  const show = useCallback(
    (next: ToolServer) => {
      setServer(next);
      onChanged(next);
    },
    [onChanged],
  );

  // Read it again on opening; a write begun meanwhile wins over this answer.
  useEffect(() => {
    if (confirmed) return;
    const current = beginRead();
    apiClient.getMcpServer(props.server.id).then(
      (answer) => {
        const next = readServer(answer);
        if (current() && next && next.id === props.server.id) show(next);
      },
      () => undefined,
    );
    // Only when the page opens on a server.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.server.id]);

  const loadAgentCredentials = useCallback(async () => {
    const current = beginRead();
    try {
      const rows = readAgentCredentials(await apiClient.listMcpAgentCredentials(server.id));
      if (current()) setAgentCredentials(rows);
    } catch (error) {
      if (current() && !(error instanceof SessionChangedError)) setAgentCredentials("failed");
    }
  }, [beginRead, server.id]);

  useEffect(() => {
    if (server.auth_kind === "header" && tab === "overview" && agentCredentials === null) void loadAgentCredentials();
  }, [server.auth_kind, tab, agentCredentials, loadAgentCredentials]);

  /** One write at a time: the answer must show what was asked, else the change is unconfirmed. */
  const write = async (
    pageWrite: PageWrite,
    reason: string,
    send: () => Promise<unknown>,
    accept: (answer: unknown) => boolean,
    origin: HTMLElement | null,
    definite?: (sentence: string) => boolean,
  ) => {
    const before = server;
    const current = beginWrite();
    setWriting(true);
    setNotice(null);
    setFailure(null);
    try {
      const answer = await send();
      if (!current()) return;
      if (!accept(answer)) setUnconfirmed({ write: pageWrite, reason, before });
    } catch (error) {
      if (!current() || error instanceof SessionChangedError) return;
      if (definite?.(serverSentence(error))) return;
      setUnconfirmed({ write: pageWrite, reason, before });
    } finally {
      if (current()) setWriting(false);
      if (document.activeElement === document.body || document.activeElement === null) origin?.focus();
    }
  };

  const acceptServer = (check: (next: ToolServer) => boolean) => (answer: unknown) => {
    const next = readServer(answer);
    if (!next || !sameServer(next, server) || !check(next)) return false;
    show(next);
    return true;
  };

  const check = async (): Promise<boolean> => {
    if (!unconfirmed) return true;
    const { write: pageWrite, before } = unconfirmed;
    const current = beginRead();
    if (pageWrite.kind === "disconnect") {
      const gone = await confirmsDisconnect(server.id, async () => readServers(await apiClient.listMcpServers()), () => apiClient.getMcpServer(server.id));
      if (gone && current()) onDisconnected(server.id);
      return gone;
    }
    const again = readServer(await apiClient.getMcpServer(server.id));
    if (!again || !current() || !confirmsWrite(pageWrite, before, again)) return false;
    if (pageWrite.kind === "agentCredential") {
      const rows = readAgentCredentials(await apiClient.listMcpAgentCredentials(server.id));
      if (!current() || !confirmsAgentCredential(rows, pageWrite.agent, pageWrite.credential)) return false;
      setAgentCredentials(rows);
    }
    show(again);
    setNotice(t("connect.manage.readCurrent"));
    return true;
  };

  const toggleEnabled = (origin: HTMLElement | null) => {
    const enabled = !server.enabled;
    void write(
      { kind: "enabled", enabled },
      t(enabled ? "connect.manage.resumeFailed" : "connect.manage.pauseFailed", { name }),
      () => apiClient.setMcpServerEnabled(server.id, enabled),
      acceptServer((next) => next.enabled === enabled && next.header_credential_id === server.header_credential_id),
      origin,
    );
  };

  const rename = (origin: HTMLElement | null) => {
    const next = (renaming ?? "").trim();
    setRenaming(null);
    if (next === "" || next === server.name) return;
    void write(
      { kind: "rename", name: next },
      t("connect.manage.renameFailed", { name }),
      () => apiClient.renameMcpServer(server.id, next),
      acceptServer((answer) => answer.name === next && answer.header_credential_id === server.header_credential_id),
      origin,
    );
  };

  const openPicker = async () => {
    const generation = ++pickerGeneration.current;
    setPicker({ state: "loading" });
    try {
      const choices = readCredentialChoices(await apiClient.listMcpCredentials(server.url));
      if (generation !== pickerGeneration.current) return;
      const allowed = choices.credentials.filter((credential) => credential.allowed);
      setPicker({ state: "loaded", choices, chosen: allowed.length === 1 ? allowed[0]!.id : null });
    } catch {
      if (generation !== pickerGeneration.current) return;
      setPicker(null);
      setFailure(t("connect.manage.readFailed"));
    }
  };

  const chooseCredential = (chosen: string, origin: HTMLElement | null) => {
    const host = hostOf(server.url);
    void write(
      { kind: "credential", credential: chosen },
      t("connect.manage.useFailed", { name }),
      () => apiClient.setMcpServerCredential(server.id, chosen),
      (answer) => {
        const ok = acceptServer((next) => next.header_credential_id === chosen && next.credential_available)(answer);
        if (ok) setPicker(null);
        return ok;
      },
      origin,
      (sentence) => {
        // A definite refusal of the credential keeps the picker open for another choice.
        const refused = [401, 403].some((code) => sentence === `${host} refused the credential (HTTP ${code}).`);
        if (refused) setFailure(t("connect.manage.refused"));
        else setPicker(null);
        return refused;
      },
    );
  };

  const giveCredential = (agent: string, chosen: string | null, origin: HTMLElement | null) => {
    const agentName = agents.find((candidate) => candidate.id === agent)?.name ?? agent;
    const accept = (answer: unknown) => {
      const rows = readAgentCredentials(answer);
      if (!confirmsAgentCredential(rows, agent, chosen)) return false;
      setAgentCredentials(rows);
      setGiving(null);
      return true;
    };
    void write(
      { kind: "agentCredential", agent, credential: chosen },
      t(chosen === null ? "connect.manage.agentRemoveFailed" : "connect.manage.agentSaveFailed", { name: agentName }),
      () => (chosen === null ? apiClient.removeMcpAgentCredential(server.id, agent) : apiClient.setMcpAgentCredential(server.id, agent, chosen)),
      accept,
      origin,
    );
  };

  const refresh = async () => {
    const current = beginWrite();
    setWriting(true);
    setFailure(null);
    try {
      const next = readServer(await apiClient.refreshMcpServer(server.id));
      if (current() && next && sameServer(next, server)) show(next);
    } catch (error) {
      if (current() && !(error instanceof SessionChangedError)) setFailure(t("connect.manage.refreshFailed", { name }));
    } finally {
      if (current()) setWriting(false);
    }
  };

  const disconnect = async () => {
    const current = beginWrite();
    setWriting(true);
    try {
      await apiClient.disconnectMcpServer(server.id);
      if (current()) onDisconnected(server.id);
    } catch (error) {
      if (!current() || error instanceof SessionChangedError) return;
      setUnconfirmed({ write: { kind: "disconnect" }, reason: t("connect.manage.disconnectFailed", { name }), before: server });
    } finally {
      if (current()) setWriting(false);
    }
  };

  const reread = async () => {
    const current = beginRead();
    const next = readServer(await apiClient.getMcpServer(server.id).catch(() => null));
    if (current() && next && sameServer(next, server)) show(next);
  };

  const onOff = t(server.enabled ? "connect.log.on" : "connect.apps.paused");
  if (unconfirmed) {
    return (
      <section className="tool-page">
        <h3 className="tool-page__name">{name}</h3>
        {unconfirmed.write.kind === "enabled" ? (
          <Switch checked={unconfirmed.before.enabled} disabled label={`${t("connect.manage.lastKnown")} · ${t(unconfirmed.before.enabled ? "connect.log.on" : "connect.apps.paused")}`} />
        ) : null}
        <p role="alert">{unconfirmed.reason}</p>
        <UnconfirmedChange check={check} onConfirmed={() => setUnconfirmed(null)} />
        <Actions align="start">
          <Button onClick={onBack}>{t("common.back")}</Button>
        </Actions>
      </section>
    );
  }

  const needsReconnect = server.auth_kind === "composio" && server.connection?.status === "needs_reconnect";
  const missingCredential = server.auth_kind === "header" && !server.credential_available;
  const dot = !server.enabled ? "off" : missingCredential || needsReconnect || server.status === "error" ? "bad" : server.status === "connected" ? "ok" : "unknown";
  const now = Date.now();
  const ago = (iso: string | null) => agoTime(iso, now, AGO, t, locale);
  const errorSince = server.status === "error" ? earlier(server.call_error_at, server.last_error_at) : null;
  const status = !server.enabled
    ? t("connect.log.pausedStatus")
    : missingCredential
      ? t("connect.log.missing")
      : needsReconnect
        ? t("connect.log.reconnect")
        : server.status === "connected"
          ? t("connect.log.connected")
          : server.status === "error"
            ? t("connect.log.error")
            : t("connect.log.statusUnknown");
  const meta = [
    errorSince ? t("connect.log.since", { time: ago(errorSince) }) : status,
    ...((server.status === "connected" || server.status === "error") && server.checked_at ? [t("connect.log.checked", { time: ago(server.checked_at) })] : []),
  ].join(" · ");
  const lastCheck = server.checked_at
    ? isToday(server.checked_at, now)
      ? t("connect.manage.today", { time: clockTime(new Date(server.checked_at)) })
      : `${dayAndMonth(new Date(server.checked_at), locale)} ${clockTime(new Date(server.checked_at))}`
    : "—";
  const way =
    server.auth_kind === "composio"
      ? server.connection?.provider
        ? t("connect.manage.provider", { provider: providerName(server.connection.provider) })
        : t("connect.manage.composio")
      : t(`connect.manage.${["none", "header", "oauth"].includes(server.auth_kind) ? server.auth_kind : "none"}`);

  const tabs = [
    { id: "overview", label: t("connect.log.overview") },
    { id: "tools", label: t("connect.log.tools") },
    { id: "who", label: t("connect.log.who") },
    { id: "activity", label: t("connect.activity") },
  ];

  const overview = (
    <div className="tool-page__overview">
      <dl className="tool-page__rows">
        <div>
          <dt>{t("connect.manage.name")}</dt>
          <dd>
            {renaming !== null ? (
              <span className="tool-page__rename">
                <TextField
                  aria-label={t("connect.manage.newName")}
                  value={renaming}
                  maxLength={NAME_LIMIT}
                  autoFocus
                  hint={t("connect.manage.hint")}
                  onChange={(event) => setRenaming(event.target.value)}
                  onKeyDown={(event) => {
                    if (event.key === "Enter") rename(event.currentTarget);
                    if (event.key === "Escape") {
                      event.stopPropagation();
                      setRenaming(null);
                    }
                  }}
                />
                <Button variant="primary" onClick={(event) => rename(event.currentTarget)}>
                  {t("common.save")}
                </Button>
                <Button onClick={() => setRenaming(null)}>{t("common.cancel")}</Button>
              </span>
            ) : (
              <>
                {server.name}{" "}
                <Button variant="quiet" size="small" disabled={writing} onClick={() => setRenaming(server.name)}>
                  {t("connect.manage.rename")}
                </Button>
              </>
            )}
          </dd>
        </div>
        {server.auth_kind === "composio" ? (
          <div>
            <dt>{t("connect.manage.account")}</dt>
            <dd>
              {server.connection?.address
                ? server.connection.provider
                  ? t("connect.manage.accountName", { provider: providerName(server.connection.provider), address: server.connection.address })
                  : server.connection.address
                : t("connect.manage.missingAccount")}
            </dd>
          </div>
        ) : (
          <div>
            <dt>{t("connect.manage.address")}</dt>
            <dd className="tool-page__address" title={t("connect.manage.locked")}>
              <code>{server.url}</code>
            </dd>
          </div>
        )}
        <div>
          <dt>{t("connect.manage.access")}</dt>
          <dd>{way}</dd>
        </div>
        {server.auth_kind === "header" ? (
          <div>
            <dt>{t("connect.manage.key")}</dt>
            <dd>
              {server.credential_available && server.credential_name ? server.credential_name : t("connect.manage.deleted")}{" "}
              <Button variant="quiet" size="small" disabled={writing} onClick={() => void openPicker()}>
                {t("connect.manage.change")}
              </Button>
            </dd>
          </div>
        ) : null}
        <div>
          <dt>{t("connect.manage.last")}</dt>
          <dd>{lastCheck}</dd>
        </div>
      </dl>
      {picker?.state === "loading" ? <p role="status">{t("connect.manage.reading")}</p> : null}
      {picker?.state === "loaded" ? (
        <div className="tool-page__picker">
          {picker.choices.key_durable ? (
            <>
              <CredentialPicker
                choices={picker.choices}
                value={picker.chosen}
                onlyAllowed
                system={name}
                disabled={writing}
                onChange={(chosen) => setPicker({ ...picker, chosen })}
              />
              <Actions align="start">
                <Button
                  variant="primary"
                  disabled={writing || picker.chosen === null || !picker.choices.credentials.find((credential) => credential.id === picker.chosen)?.allowed}
                  onClick={(event) => picker.chosen && chooseCredential(picker.chosen, event.currentTarget)}
                >
                  {t("connect.manage.use")}
                </Button>
                <Button onClick={() => setPicker(null)}>{t("common.cancel")}</Button>
              </Actions>
            </>
          ) : (
            <p role="alert">{t("connect.setup.durable")}</p>
          )}
        </div>
      ) : null}
      {server.auth_kind === "header" ? (
        <section className="tool-page__agent-credentials">
          <h4>{t("connect.manage.why")}</h4>
          <p>{t("connect.manage.agents", { key: server.credential_name ?? t("connect.manage.defaultKey"), name })}</p>
          {agentCredentials === "failed" ? (
            <p role="alert">
              {t("connect.manage.agentLoadFailed")} <Button onClick={() => void loadAgentCredentials()}>{t("connect.retry")}</Button>
            </p>
          ) : agentCredentials ? (
            <ul>
              {agentCredentials.map((row) => (
                <li key={row.agent_id}>
                  {row.agent_name}: {row.available && row.credential_name ? row.credential_name : t("connect.manage.gone")}{" "}
                  <Button
                    variant="quiet"
                    size="small"
                    aria-label={t("connect.manage.remove", { name: row.agent_name })}
                    disabled={writing}
                    onClick={(event) => giveCredential(row.agent_id, null, event.currentTarget)}
                  >
                    {t("common.remove")}
                  </Button>
                </li>
              ))}
            </ul>
          ) : null}
          {giving ? (
            <div className="tool-page__give">
              <Select
                label={t("connect.manage.pickAgent")}
                value={giving.agent}
                onChange={(event) => setGiving({ ...giving, agent: event.target.value })}
              >
                <option value="">—</option>
                {agents
                  .filter((agent) => Array.isArray(agentCredentials) && !agentCredentials.some((row) => row.agent_id === agent.id))
                  .map((agent) => (
                    <option key={agent.id} value={agent.id}>
                      {agent.name}
                    </option>
                  ))}
              </Select>
              {giving.choices ? (
                <CredentialPicker choices={giving.choices} value={giving.chosen} onlyAllowed system={name} onChange={(chosen) => setGiving({ ...giving, chosen })} />
              ) : (
                <p role="status">{t("connect.manage.reading")}</p>
              )}
              <Actions align="start">
                <Button
                  variant="primary"
                  disabled={writing || giving.agent === "" || giving.chosen === null}
                  onClick={(event) => giveCredential(giving.agent, giving.chosen, event.currentTarget)}
                >
                  {t("connect.manage.give")}
                </Button>
                <Button onClick={() => setGiving(null)}>{t("common.cancel")}</Button>
              </Actions>
            </div>
          ) : (
            <Button
              disabled={writing || !Array.isArray(agentCredentials)}
              onClick={() => {
                const generation = ++pickerGeneration.current;
                setGiving({ agent: "", choices: null, chosen: null });
                apiClient.listMcpCredentials(server.url).then(
                  (answer) => generation === pickerGeneration.current && setGiving((open) => (open ? { ...open, choices: readCredentialChoices(answer) } : open)),
                  () => {
                    if (generation !== pickerGeneration.current) return;
                    setGiving(null);
                    setFailure(t("connect.manage.readFailed"));
                  },
                );
              }}
            >
              {t("connect.manage.add")}
            </Button>
          )}
        </section>
      ) : null}
      {confirmingDisconnect ? (
        <div className="tool-page__disconnect" role="alertdialog" aria-label={t("connect.manage.confirmButton")}>
          <p>
            {t("connect.manage.confirm", {
              name: server.auth_kind === "composio" && server.connection?.address ? `${name} (${server.connection.address})` : name,
              what: t(server.auth_kind === "composio" ? "connect.manage.files" : "connect.manage.tools"),
            })}
          </p>
          <Actions align="start">
            <Button ref={cancelButton} autoFocus disabled={writing} onClick={() => setConfirmingDisconnect(false)}>
              {t("common.cancel")}
            </Button>
            <Button variant="danger" disabled={writing} busy={writing} onClick={() => void disconnect()}>
              {t(writing ? "connect.manage.disconnecting" : "connect.manage.confirmButton")}
            </Button>
          </Actions>
        </div>
      ) : (
        <Actions align="start">
          <Button disabled={writing} busy={writing} onClick={() => void refresh()}>
            {t(writing ? "connect.manage.refreshing" : "connect.manage.refresh")}
          </Button>
          <Button onClick={() => setTab("activity")}>{t("connect.activity")}</Button>
          <Button variant="danger" disabled={writing} onClick={() => setConfirmingDisconnect(true)}>
            {t("connect.manage.disconnect")}
          </Button>
        </Actions>
      )}
    </div>
  );

  return (
    <section className="tool-page" aria-busy={writing || undefined}>
      <header className="tool-page__head">
        <span className={`tool-page__dot is-${dot}`} aria-hidden="true" />
        <div className="tool-page__title">
          <h3 className="tool-page__name">{name}</h3>
          <p className="tool-page__meta">{meta}</p>
        </div>
        <Switch label={onOff} checked={server.enabled} disabled={writing} onChange={(event) => toggleEnabled(event.currentTarget)} />
      </header>
      {notice ? <p role="status" className="tool-page__notice">{notice}</p> : null}
      {failure ? <p role="alert" className="tool-page__failure">{failure}</p> : null}
      <div className="tool-page__notes">
        {needsReconnect ? (
          <p className="tool-page__note is-bad">
            {t("connect.lostWho", { who: server.connection?.address ?? name })}{" "}
            {onReconnect ? <Button onClick={() => onReconnect(server)}>{t("connect.reconnect")}</Button> : null}
          </p>
        ) : null}
        {missingCredential ? (
          <p className="tool-page__note is-bad">
            {t("connect.manage.missing", { name })}{" "}
            <Button onClick={() => void openPicker()} disabled={writing}>
              {t("connect.manage.pick")}
            </Button>
          </p>
        ) : null}
        {!server.enabled ? <p className="tool-page__note">{t("connect.manage.paused", { name })}</p> : null}
        {server.status !== "connected" && server.status !== "error" ? <p className="tool-page__note">{t("connect.manage.unknown")}</p> : null}
        {server.recheck_count > 0 ? <p className="tool-page__note">{t("connect.manage.review", { count: server.recheck_count })}</p> : null}
        {server.call_error ? (
          <p className="tool-page__note">{t("connect.manage.calls", { time: ago(server.call_error_at), count: Math.max(1, server.call_failures) })}</p>
        ) : null}
        {server.status === "error" && server.last_error ? (
          <p className="tool-page__note">
            {t("connect.manage.lastError", { time: ago(server.last_error_at) })} {t("connect.manage.lastList", { time: ago(server.checked_at) })}
          </p>
        ) : null}
      </div>
      <Tabs
        label={name}
        tabs={tabs}
        active={tab}
        onChange={(next) => {
          if (writing) return;
          setTab(next as Tab);
          setPicker(null);
          setGiving(null);
          setAgentCredentials(null);
        }}
      />
      <div className="tool-page__panel">
        {tab === "overview" ? overview : null}
        {tab === "tools" ? <ToolSorting server={server} onSorted={() => void reread()} /> : null}
        {tab === "who" ? <ToolServerAccess server={server} agents={agents} agentsStatus={agentsStatus} retryAgents={retryAgents} onCheckTools={() => setTab("tools")} /> : null}
        {tab === "activity" ? <ToolActivityLog agents={agents} servers={servers} serverId={server.id} onShowAll={onAllActivity} /> : null}
      </div>
      <Actions align="start">
        <Button variant="quiet" onClick={onBack}>
          {t("common.back")}
        </Button>
      </Actions>
    </section>
  );
}

function providerName(provider: string): string {
  return provider === "google" ? "Google" : provider === "microsoft" ? "Microsoft" : provider;
}
