import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { SessionChangedError } from "../api/errors";
import { useLocale } from "../i18n/useLocale";
import { useTranslate } from "../i18n/useTranslate";
import { Button, Select } from "../kit";
import { agoTime, isToday, clockTime, logTime } from "../kit/relativeTimes";
import { useRequestGuard } from "../kit/useRequestGuard";
import { callOutcome } from "./activityWords";
import { readActivity, readDisconnected, shownName, type ActivityCall, type DisconnectedSystem, type ToolAgent, type ToolServer } from "./records";
import { kindLabel } from "./sortRules";
import { toolDisplayName } from "./toolNames";

export interface ToolActivityLogProps {
  agents: readonly ToolAgent[];
  servers: readonly ToolServer[];
  /** Scoped to one system: no filter, no System column, and a way to all activity. */
  serverId?: string;
  onShowAll?: () => void;
}

const OTHER = "__other__";
const ALL = "";
const AGO = { now: "connect.log.now", minutes: "connect.log.minutes", hours: "connect.log.hours" };

type Load = { state: "loading" } | { state: "failed" } | { state: "shown"; calls: ActivityCall[]; hasMore: boolean };

/** Every call agents made to connected systems, newest first, a page at a time. */
export function ToolActivityLog({ agents, servers, serverId, onShowAll }: ToolActivityLogProps) {
  const t = useTranslate();
  const { locale, language } = useLocale();
  const [filter, setFilter] = useState(serverId ?? ALL);
  const [disconnected, setDisconnected] = useState<DisconnectedSystem[]>([]);
  const [load, setLoad] = useState<Load>({ state: "loading" });
  const [loadingMore, setLoadingMore] = useState(false);
  const guard = useRequestGuard(filter);
  const scoped = serverId !== undefined;

  useEffect(() => {
    if (scoped) return;
    let live = true;
    apiClient.listMcpDisconnected().then(
      (answer) => live && setDisconnected(readDisconnected(answer).filter((system) => !servers.some((server) => server.id === system.server_id))),
      () => live && setDisconnected([]),
    );
    return () => {
      live = false;
    };
  }, [scoped, servers]);

  const query = useCallback(
    (before?: string) => (filter === OTHER ? { other: true, before } : filter === ALL ? { before } : { serverId: filter, before }),
    [filter],
  );

  const loadFirst = useCallback(async () => {
    const current = guard();
    setLoad({ state: "loading" });
    try {
      const page = readActivity(await apiClient.listMcpActivity(query()));
      if (current()) setLoad({ state: "shown", calls: page.calls, hasMore: page.has_more });
    } catch (failure) {
      if (current() && !(failure instanceof SessionChangedError)) setLoad({ state: "failed" });
    }
  }, [guard, query]);

  useEffect(() => {
    void loadFirst();
  }, [loadFirst]);

  const older = async () => {
    if (load.state !== "shown" || load.calls.length === 0) return;
    const current = guard();
    setLoadingMore(true);
    try {
      const page = readActivity(await apiClient.listMcpActivity(query(load.calls.at(-1)!.call_id)));
      if (!current()) return;
      setLoad((shown) => (shown.state === "shown" ? { state: "shown", calls: [...shown.calls, ...page.calls], hasMore: page.has_more } : shown));
    } catch (failure) {
      if (current() && !(failure instanceof SessionChangedError)) setLoad({ state: "failed" });
    } finally {
      if (current()) setLoadingMore(false);
    }
  };

  const nameOfServer = (id: string) => {
    const server = servers.find((candidate) => candidate.id === id);
    if (server) return shownName(server);
    const gone = disconnected.find((system) => system.server_id === id);
    return gone ? gone.name : id;
  };
  const systemCell = (call: ActivityCall) => {
    if (call.server_id === null) return t("connect.log.unknownTool");
    const live = servers.find((server) => server.id === call.server_id);
    if (live) return shownName(live);
    const name = call.server_name ?? nameOfServer(call.server_id);
    return t("connect.log.disconnected", { system: name });
  };
  const agentName = (id: string | null) => agents.find((agent) => agent.id === id)?.name ?? t("connect.log.agentFallback");
  const now = Date.now();
  const goneSystem = disconnected.find((system) => system.server_id === filter);
  const systemWord = scoped || (filter !== ALL && filter !== OTHER) ? nameOfServer(filter) : t("connect.log.apps");

  return (
    <section className="tool-log">
      <p className="tool-log__intro">{t("connect.log.intro")}</p>
      {scoped ? (
        <p className="tool-log__scope">
          {t("connect.log.one", { system: nameOfServer(serverId) })}{" "}
          {onShowAll ? (
            <Button variant="quiet" onClick={onShowAll}>
              {t("connect.log.showAll")}
            </Button>
          ) : null}
        </p>
      ) : (
        <Select label={t("connect.log.system")} value={filter} onChange={(event) => setFilter(event.target.value)}>
          <option value={ALL}>{t("connect.log.all")}</option>
          {servers.map((server) => (
            <option key={server.id} value={server.id}>
              {shownName(server)}
            </option>
          ))}
          {disconnected.map((system) => (
            <option key={system.server_id} value={system.server_id}>
              {t("connect.log.disconnected", { system: system.name })}
            </option>
          ))}
          <option value={OTHER}>{t("connect.log.other")}</option>
        </Select>
      )}
      {goneSystem ? (
        <p className="tool-log__note">
          {t("connect.log.gone", {
            when: isToday(goneSystem.disconnected_at, now)
              ? t("connect.log.goneToday", { time: clockTime(new Date(goneSystem.disconnected_at)) })
              : agoTime(goneSystem.disconnected_at, now, AGO, t, locale),
          })}
        </p>
      ) : null}
      {filter === OTHER ? <p className="tool-log__note">{t("connect.log.otherHint")}</p> : null}
      {load.state === "loading" ? <p role="status">{t("connect.log.loading")}</p> : null}
      {load.state === "failed" ? (
        <div role="alert">
          <p>{t("connect.log.unavailable")}</p>
          <Button onClick={() => void loadFirst()}>{t("connect.retry")}</Button>
        </div>
      ) : null}
      {load.state === "shown" && load.calls.length === 0 ? <p>{t("connect.log.empty", { system: systemWord })}</p> : null}
      {load.state === "shown" && load.calls.length > 0 ? (
        <table className="tool-log__table">
          <thead>
            <tr>
              <th scope="col">{t("connect.log.when")}</th>
              {scoped ? null : <th scope="col">{t("connect.log.system")}</th>}
              <th scope="col">{t("connect.log.agent")}</th>
              <th scope="col">{t("connect.log.tool")}</th>
              <th scope="col">{t("connect.log.kind")}</th>
              <th scope="col">{t("connect.log.mode")}</th>
              <th scope="col">{t("connect.log.you")}</th>
              <th scope="col">{t("connect.log.outcome")}</th>
            </tr>
          </thead>
          <tbody>
            {load.calls.map((call) => {
              const agent = agentName(call.agent_id);
              return (
                <tr key={call.call_id} data-call={call.call_id}>
                  <td>{logTime(call.at, now, locale)}</td>
                  {scoped ? null : <td>{systemCell(call)}</td>}
                  <td>{agent}</td>
                  <td title={call.tool_name}>{toolDisplayName({ name: call.tool_name, title: null })}</td>
                  <td>{call.kind ? (call.kind === "off" ? t("connect.log.kindOff") : kindLabel(call.kind, t)) : "—"}</td>
                  <td>{call.mode && ["never", "ask", "attended", "always"].includes(call.mode) ? t(`connect.who.mode.${call.mode}`) : call.mode ?? "—"}</td>
                  <td>{t(call.attended ? "connect.log.present" : "connect.log.absent")}</td>
                  <td>{callOutcome(call, agent, language, t)}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      ) : null}
      {load.state === "shown" && load.hasMore ? (
        <Button disabled={loadingMore} busy={loadingMore} onClick={() => void older()}>
          {t("connect.log.older")}
        </Button>
      ) : null}
      <p className="tool-log__small">{t("connect.log.privacy")}</p>
      <p className="tool-log__small">{t("connect.log.kept")}</p>
    </section>
  );
}
