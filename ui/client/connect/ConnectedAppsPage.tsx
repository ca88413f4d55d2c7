import { useCallback, useEffect, useMemo, useState } from "react";
import { apiClient } from "../api/apiClient";
import { SessionChangedError } from "../api/errors";
import { useTranslate } from "../i18n/useTranslate";
import { Button, Tabs } from "../kit";
import { useRequestGuard } from "../kit/useRequestGuard";
import { UnconfirmedChange } from "../kit/UnconfirmedChange";
import { ConnectionFlow } from "./ConnectionFlow";
import { offeredToolkits } from "./connections";
import { announceSystemMade, finishFilesSignIn, serverFits, SYSTEM_MADE_EVENT, type FilesSignIn } from "./filesSignIn";
import { readPendingConnect, sessionStore, type Connection, type SignInProvider } from "./pendingConnect";
import { hostOf, readAgents, readGrants, readServer, readServers, shownName, type Grant, type ToolServer } from "../toolServers/records";
import { accessLine, needsAttention, serverMark } from "./appRows";
import type { PendingSettingsTarget } from "./handOver";
import { ServiceMark } from "./ServiceMark";
import { ServiceTile } from "./ServiceTile";
import { useHandedOver } from "./useHandedOver";
import { ToolActivityLog } from "../toolServers/ToolActivityLog";
import { ToolServerPage } from "../toolServers/ToolServerPage";
import { ToolServerSetup } from "../toolServers/ToolServerSetup";
import { ToolServerWizard } from "../toolServers/ToolServerWizard";

export interface ConnectedAppsPageProps {
  agents: readonly Record<string, unknown>[];
  agentsStatus: "loading" | "ready" | "failed";
  retryAgents: () => void;
}

type View =
  | { name: "list" }
  | { name: "activity" }
  | { name: "setup" }
  | { name: "wizard"; server: ToolServer; step: 3 | 4 }
  | { name: "system"; server: ToolServer; confirmed: boolean }
  | { name: "signin"; signIn: FilesSignIn & { provider: SignInProvider }; server?: ToolServer }
  | { name: "unconfirmed"; signIn: FilesSignIn; connection: Connection | undefined; before?: ToolServer };

const FILE_TILES = [
  { provider: "google", toolkit: "googledrive", name: "connect.apps.drive", title: "connect.apps.drive", desc: "connect.apps.driveDesc", mark: "drive" },
  { provider: "microsoft", toolkit: "one_drive", name: "connect.apps.oneDrive", title: "connect.apps.oneDriveName", desc: "connect.apps.oneDriveDesc", mark: "onedrive" },
] as const;

/**
 * The view the tab opens on: a reconnect handed to it, else a system handed to it
 * (shown once the list has it), else a files sign-in a reload interrupted, else the list.
 */
function initialView(target: PendingSettingsTarget | null): View {
  const tile = target ? FILE_TILES.find((candidate) => candidate.provider === target.provider) : undefined;
  if (target && tile) return { name: "signin", signIn: { provider: tile.provider, toolkit: tile.toolkit, replaces: target.connectionId } };
  return resumedView();
}

/** The files sign-in a reload interrupted, when it was this tab's. */
function resumedView(): View {
  const pending = readPendingConnect(sessionStore(), Date.now());
  if (pending?.surface !== "files" || (pending.toolkit !== "googledrive" && pending.toolkit !== "one_drive")) return { name: "list" };
  return { name: "signin", signIn: { provider: pending.provider, toolkit: pending.toolkit, replaces: pending.replaces ?? null } };
}

/** The files sign-in that gives a files system back its lost access, or null when it needs none. */
function relinkOf(server: ToolServer): (FilesSignIn & { provider: SignInProvider }) | null {
  const connection = server.connection;
  if (server.auth_kind !== "composio" || connection?.status !== "needs_reconnect") return null;
  const tile = FILE_TILES.find((candidate) => server.url === `composio:${candidate.toolkit}` && candidate.provider === connection.provider);
  return tile ? { provider: tile.provider, toolkit: tile.toolkit, replaces: connection.id } : null;
}

/** The file tiles this server offers: a toolkit only when its connection service is set up. */
function offeredTiles(answer: unknown): (typeof FILE_TILES)[number][] {
  const toolkits = offeredToolkits(answer);
  return FILE_TILES.filter((tile) => toolkits[tile.provider].includes(tile.toolkit));
}

type Load = { state: "loading" } | { state: "failed" } | { state: "shown"; servers: ToolServer[] };

/** A files system by its service and account; any other system by its name. */
function rowTitle(server: ToolServer, t: (key: string) => string): string {
  const tile = FILE_TILES.find((candidate) => server.auth_kind === "composio" && server.url === `composio:${candidate.toolkit}`);
  const address = server.connection?.address;
  return tile && address ? `${t(tile.title)} · ${address}` : shownName(server);
}

function statusKey(server: ToolServer): string {
  if (server.auth_kind === "composio" && server.connection?.status === "needs_reconnect") return "connect.apps.lost";
  if (server.auth_kind === "header" && !server.credential_available) return "connect.apps.missing";
  if (server.recheck_count > 0) return "connect.apps.review";
  if (!server.enabled) return "connect.apps.paused";
  if (server.status === "connected") return "connect.apps.working";
  if (server.status === "error") return "connect.apps.broken";
  return "connect.apps.unknown";
}

/** The server's tool systems on the settings dialog's connected-apps tab: the list, setup, each system and the activity. */
export function ConnectedAppsPage({ agents: rawAgents, agentsStatus, retryAgents }: ConnectedAppsPageProps) {
  const t = useTranslate();
  const agents = useMemo(() => readAgents(rawAgents), [rawAgents]);
  const handed = useHandedOver("connected");
  const [view, setView] = useState<View>(() => (handed.target || !handed.system ? initialView(handed.target) : { name: "list" }));
  const [grants, setGrants] = useState<Record<string, Grant[]>>({});
  const [tiles, setTiles] = useState<(typeof FILE_TILES)[number][]>([]);
  const [load, setLoad] = useState<Load>({ state: "loading" });
  const guard = useRequestGuard();

  const reload = useCallback(async () => {
    const current = guard();
    try {
      const servers = readServers(await apiClient.listMcpServers());
      if (!current()) return;
      setLoad({ state: "shown", servers });
      void Promise.all(
        servers.map(async (server) => [server.id, readGrants(await apiClient.listMcpGrants(server.id)).grants] as const),
      ).then(
        (read) => current() && setGrants(Object.fromEntries(read)),
        () => undefined,
      );
    } catch (failure) {
      if (current() && !(failure instanceof SessionChangedError)) setLoad({ state: "failed" });
    }
  }, [guard]);

  useEffect(() => {
    void reload();
  }, [reload]);

  // A system a notice asked for opens once the list has it (its page reads it again).
  const [wanted, setWanted] = useState(handed.target ? null : handed.system);
  useEffect(() => {
    if (wanted === null || load.state === "loading") return;
    const server = load.state === "shown" ? load.servers.find((candidate) => candidate.id === wanted) : undefined;
    setWanted(null);
    if (server) setView({ name: "system", server, confirmed: false });
  }, [wanted, load]);

  useEffect(() => {
    let live = true;
    apiClient.connectionProviders().then(
      (answer) => live && setTiles(offeredTiles(answer)),
      () => live && setTiles([]),
    );
    return () => {
      live = false;
    };
  }, []);

  const servers = load.state === "shown" ? load.servers : [];
  const replace = useCallback(
    (server: ToolServer) =>
      setLoad((shown) =>
        shown.state !== "shown"
          ? shown
          : { ...shown, servers: shown.servers.some((old) => old.id === server.id) ? shown.servers.map((old) => (old.id === server.id ? server : old)) : [...shown.servers, server] },
      ),
    [],
  );
  // A files system made or reconnected by a sign-in, whichever screen finished it.
  useEffect(() => {
    const made = (event: Event) => {
      const { server, reconnected } = (event as CustomEvent<{ server: ToolServer; reconnected: boolean }>).detail;
      replace(server);
      setView(reconnected ? { name: "system", server, confirmed: true } : { name: "wizard", server, step: 4 });
    };
    window.addEventListener(SYSTEM_MADE_EVENT, made);
    return () => window.removeEventListener(SYSTEM_MADE_EVENT, made);
  }, [replace]);

  const toList = () => {
    setView({ name: "list" });
    void reload();
  };

  if (view.name === "signin") {
    const { signIn, server } = view;
    const tile = FILE_TILES.find((candidate) => candidate.toolkit === signIn.toolkit)!;
    const address = server?.connection?.address ?? "";
    return (
      <ConnectionFlow
        provider={signIn.provider}
        steps={[{ toolkit: signIn.toolkit, label: t("connect.files") }]}
        replaces={signIn.replaces ?? null}
        surface="files"
        start={(body) => apiClient.startConnection(body) as Promise<Record<string, unknown>>}
        check={(attempt) => apiClient.checkConnection(attempt) as Promise<Record<string, unknown>>}
        title={signIn.replaces ? t("connect.reconnectTitle", { address: address || t(tile.name) }) : undefined}
        lead={signIn.replaces ? t("connect.lost", { address }) : undefined}
        back={{ label: t("common.back"), onClick: () => (server ? setView({ name: "system", server, confirmed: false }) : toList()) }}
        onDone={(connections) => {
          void finishFilesSignIn(connections, signIn, apiClient).then((outcome) => {
            if (outcome.kind === "made") announceSystemMade(window, outcome.server, outcome.reconnected);
            else setView({ name: "unconfirmed", signIn, connection: connections[0], before: server });
          });
        }}
      />
    );
  }
  if (view.name === "unconfirmed") {
    const { signIn, connection, before } = view;
    // Only looks: lists the systems on the new sign-in and re-reads the one that fits.
    const check = async () => {
      if (!connection) return false;
      const using = readServers(await apiClient.listMcpServers()).filter((server) => server.connection_id === connection.id);
      const [found] = using;
      if (using.length !== 1 || !serverFits(found!, connection, signIn.toolkit, before?.id)) return false;
      const again = readServer(await apiClient.getMcpServer(found!.id));
      if (!serverFits(again, connection, signIn.toolkit, found!.id) || again.connection?.status !== "active" || again.status !== "connected") return false;
      replace(again);
      setView({ name: "system", server: again, confirmed: true });
      return true;
    };
    return (
      <section className="tool-servers">
        <h3>{t("settings.tab.connected")}</h3>
        <UnconfirmedChange check={check} onConfirmed={() => {}} />
        <Button variant="quiet" onClick={toList}>
          {t("common.back")}
        </Button>
      </section>
    );
  }
  if (view.name === "setup") {
    return (
      <ToolServerSetup
        known={load.state === "shown" ? load.servers : null}
        onConnected={(server) => {
          replace(server);
          setView({ name: "wizard", server, step: 3 });
        }}
        onFound={(server) => {
          replace(server);
          setView({ name: "system", server, confirmed: true });
        }}
        onBack={toList}
      />
    );
  }
  if (view.name === "wizard") {
    return (
      <ToolServerWizard
        server={view.server}
        step={view.step}
        agents={agents}
        agentsStatus={agentsStatus}
        retryAgents={retryAgents}
        onStep={(step) => setView({ ...view, step })}
        onFinish={() => setView({ name: "system", server: view.server, confirmed: false })}
      />
    );
  }
  if (view.name === "system") {
    return (
      <ToolServerPage
        key={view.server.id}
        server={view.server}
        confirmed={view.confirmed}
        agents={agents}
        agentsStatus={agentsStatus}
        retryAgents={retryAgents}
        servers={servers}
        onChanged={replace}
        onDisconnected={(id) => {
          setLoad((shown) => (shown.state === "shown" ? { ...shown, servers: shown.servers.filter((server) => server.id !== id) } : shown));
          setView({ name: "list" });
        }}
        onAllActivity={() => setView({ name: "activity" })}
        onBack={toList}
      />
    );
  }

  const showTabs = servers.length > 0;
  return (
    <section className="tool-servers">
      <p className="tool-servers__intro">{t("connect.apps.desc")}</p>
      {showTabs ? (
        <Tabs
          label={t("settings.tab.connected")}
          tabs={[
            { id: "list", label: t("connect.apps.tab") },
            { id: "activity", label: t("connect.activity") },
          ]}
          active={view.name}
          onChange={(id) => setView(id === "activity" ? { name: "activity" } : { name: "list" })}
        />
      ) : null}
      {view.name === "activity" ? (
        <ToolActivityLog agents={agents} servers={servers} />
      ) : (
        <>
          {load.state === "loading" ? <p role="status">{t("connect.apps.loading")}</p> : null}
          {load.state === "failed" ? (
            <div role="alert">
              <p>{t("connect.apps.failed")}</p>
              <Button onClick={() => void reload()}>{t("connect.apps.retry")}</Button>
            </div>
          ) : null}
          {showTabs ? (
            <>
              <h3>{t("connect.apps.title")}</h3>
              <ul className="tool-servers__list">
                {servers.map((server) => (
                  <li key={server.id} className="tool-servers__row">
                    <ServiceMark kind={serverMark(server)} />
                    <span className="tool-servers__name">{rowTitle(server, t)}</span>
                    {server.auth_kind !== "composio" ? <span className="tool-servers__host">{hostOf(server.url)}</span> : null}
                    <span className="tool-servers__status">
                      {t(statusKey(server), { count: server.recheck_count })}
                      {!needsAttention(server) && grants[server.id] ? ` · ${accessLine(grants[server.id]!, agents, t)}` : null}
                    </span>
                    {relinkOf(server) ? (
                      <Button
                        variant="primary"
                        aria-label={`${t("connect.reconnect")} ${shownName(server)}`}
                        onClick={() => setView({ name: "signin", signIn: relinkOf(server)!, server })}
                      >
                        {t("connect.reconnect")}
                      </Button>
                    ) : (
                      <Button aria-label={`${t("connect.apps.manage")} ${shownName(server)}`} onClick={() => setView({ name: "system", server, confirmed: false })}>
                        {t("connect.apps.manage")}
                      </Button>
                    )}
                  </li>
                ))}
              </ul>
            </>
          ) : null}
          <h3>{t(showTabs ? "connect.apps.another" : "connect.setup.title")}</h3>
          <div className="service-tiles">
            {tiles.map((tile) => (
              <ServiceTile
                key={tile.toolkit}
                mark={tile.mark}
                name={t(tile.name)}
                description={t(tile.desc)}
                actionLabel={t("connect.apps.open", { name: t(tile.name) })}
                onAction={() => setView({ name: "signin", signIn: { provider: tile.provider, toolkit: tile.toolkit, replaces: null } })}
              />
            ))}
            <ServiceTile
              mark="other"
              name={t("connect.apps.other")}
              description={t("connect.apps.otherDesc")}
              small={t("connect.apps.advanced")}
              actionLabel={t("connect.apps.setup")}
              buttonText={t("connect.apps.setUp")}
              onAction={() => setView({ name: "setup" })}
            />
          </div>
        </>
      )}
    </section>
  );
}
