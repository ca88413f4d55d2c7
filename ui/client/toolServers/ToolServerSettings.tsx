import { useCallback, useEffect, useMemo, useState } from "react";
import { apiClient } from "../api/apiClient";
import { SessionChangedError } from "../api/errors";
import { useTranslate } from "../i18n/useTranslate";
import { Button, Tabs } from "../kit";
import { useRequestGuard } from "../kit/useRequestGuard";
import { hostOf, readAgents, readServers, shownName, type ToolServer } from "./records";
import { ToolActivityLog } from "./ToolActivityLog";
import { ToolServerPage } from "./ToolServerPage";
import { ToolServerSetup } from "./ToolServerSetup";
import { ToolServerWizard } from "./ToolServerWizard";

export interface ToolServerSettingsProps {
  agents: readonly Record<string, unknown>[];
  agentsStatus: "loading" | "ready" | "failed";
  retryAgents: () => void;
}

type View =
  | { name: "list" }
  | { name: "activity" }
  | { name: "setup" }
  | { name: "wizard"; server: ToolServer; step: 3 | 4 }
  | { name: "system"; server: ToolServer; confirmed: boolean };

type Load = { state: "loading" } | { state: "failed" } | { state: "shown"; servers: ToolServer[] };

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
export function ToolServerSettings({ agents: rawAgents, agentsStatus, retryAgents }: ToolServerSettingsProps) {
  const t = useTranslate();
  const agents = useMemo(() => readAgents(rawAgents), [rawAgents]);
  const [view, setView] = useState<View>({ name: "list" });
  const [load, setLoad] = useState<Load>({ state: "loading" });
  const guard = useRequestGuard();

  const reload = useCallback(async () => {
    const current = guard();
    try {
      const servers = readServers(await apiClient.listMcpServers());
      if (current()) setLoad({ state: "shown", servers });
    } catch (failure) {
      if (current() && !(failure instanceof SessionChangedError)) setLoad({ state: "failed" });
    }
  }, [guard]);

  useEffect(() => {
    void reload();
  }, [reload]);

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
  const toList = () => {
    setView({ name: "list" });
    void reload();
  };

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
                    <span className="tool-servers__name">{shownName(server)}</span>
                    {server.auth_kind !== "composio" ? <span className="tool-servers__host">{hostOf(server.url)}</span> : null}
                    <span className="tool-servers__status">{t(statusKey(server), { count: server.recheck_count })}</span>
                    <Button aria-label={`${t("connect.apps.manage")} ${shownName(server)}`} onClick={() => setView({ name: "system", server, confirmed: false })}>
                      {t("connect.apps.manage")}
                    </Button>
                  </li>
                ))}
              </ul>
            </>
          ) : null}
          <h3>{t(showTabs ? "connect.apps.another" : "connect.setup.title")}</h3>
          <div className="tool-servers__tile">
            <strong>{t("connect.apps.other")}</strong>
            <p>{t("connect.apps.otherDesc")}</p>
            <p className="tool-servers__small">{t("connect.apps.advanced")}</p>
            <Button variant="primary" aria-label={t("connect.apps.setup")} onClick={() => setView({ name: "setup" })}>
              {t("connect.apps.setUp")}
            </Button>
          </div>
        </>
      )}
    </section>
  );
}
