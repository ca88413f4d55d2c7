import { useCallback, useEffect, useState } from "react";
import { isPlainObject } from "../../client/kit/isPlainObject";
import { useRequestGuard } from "../../client/kit/useRequestGuard";
import { edgeCall, mcpChange, settle } from "../desktopCommands";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { CatalogCard, type CatalogEntry } from "./CatalogCard";
import { Button } from "../../client/kit";

interface Server {
  name: string;
  title: string;
  state: unknown;
  reason: unknown;
  toolCount: number;
}

interface Found {
  id: string;
  title: string;
  appTitle: string;
  remote: boolean;
}

interface Tools {
  off: string | null;
  servers: Server[] | null;
  lends: Record<string, unknown>;
  found: Found[];
  catalog: CatalogEntry[];
}

const text = (value: unknown, fallback = "") => (typeof value === "string" ? value : fallback);

function list(reply: Awaited<ReturnType<typeof settle>>, member: string): Record<string, unknown>[] {
  if (reply.kind !== "success") return [];
  const value = reply.reply[member];
  return Array.isArray(value) ? value.filter(isPlainObject) : [];
}

/** The tool servers of this computer: the added ones, the agent's catalog, and what it found installed. */
export function LocalToolsSettings() {
  const translate = useDesktopTranslate();
  const [tools, setTools] = useState<Tools>({ off: null, servers: null, lends: {}, found: [], catalog: [] });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Loads and the person's actions each keep their own guard, so an action does not void the load it starts.
  const beginLoad = useRequestGuard();
  const beginAction = useRequestGuard();

  const load = useCallback(async () => {
    const current = beginLoad();
    const servers = await settle(edgeCall("mcp.servers"), translate("desktop.tools.off"));
    if (!current()) return;
    if (servers.kind === "refused") {
      setTools({ off: servers.message, servers: [], lends: {}, found: [], catalog: [] });
      return;
    }
    const [found, catalog] = await Promise.all([
      settle(edgeCall("mcp.found"), ""),
      settle(edgeCall("mcp.catalog"), ""),
    ]);
    if (!current()) return;
    const lends = servers.kind === "success" && isPlainObject(servers.reply.lends) ? servers.reply.lends : {};
    setTools({
      off: null,
      servers: list(servers, "servers").map((server) => ({
        name: text(server.name),
        title: text(server.title, text(server.name)),
        state: server.state,
        reason: server.reason,
        toolCount: typeof server.tool_count === "number" ? server.tool_count : 0,
      })),
      lends,
      found: list(found, "found")
        .filter((entry) => entry.added !== true)
        .map((entry) => ({ id: text(entry.id), title: text(entry.title), appTitle: text(entry.app_title), remote: entry.kind === "remote" })),
      catalog: list(catalog, "entries").map((entry) => ({
        id: text(entry.id),
        title: text(entry.title),
        blurb: text(entry.blurb),
        available: entry.available === true,
        added: entry.added === true,
      })),
    });
  }, [translate]);

  useEffect(() => {
    void load();
  }, [load]);

  const lentTo = (name: string) =>
    Object.entries(tools.lends)
      .filter(([, names]) => Array.isArray(names) && names.includes(name))
      .map(([session]) => session);

  const act = async (op: string, params: Record<string, unknown>) => {
    const current = beginAction();
    setBusy(true);
    setError(null);
    const call = op === "mcp.add" ? mcpChange(op, params) : edgeCall(op, params);
    const read = await settle(call, translate("desktop.common.didNotWork"));
    if (!current()) return;
    if (read.kind === "cancelled") return setBusy(false);
    if (read.kind === "refused") setError(read.message);
    await load();
    setBusy(false);
  };

  const takeBack = async (server: Server) => {
    const current = beginAction();
    setBusy(true);
    setError(null);
    for (const session of lentTo(server.name)) {
      const read = await settle(edgeCall("mcp.release", { session_id: session, server: server.name }), translate("desktop.common.didNotWork"));
      if (read.kind === "refused" && current()) setError(read.message);
    }
    await load();
    if (current()) setBusy(false);
  };

  const stateText = (server: Server) => {
    if (server.state === "failed")
      return translate("desktop.tools.notWorking", { reason: text(server.reason) || translate("desktop.tools.couldNotStart") });
    if (server.state === "ready") return translate("desktop.tools.works", { count: server.toolCount });
    return translate("desktop.tools.notStarted");
  };

  const heading = translate("desktop.computer.localTools");
  return (
    <section className="app-settings-tools" aria-label={heading}>
      <h3>{heading}</h3>
      <p className="app-setting-help">{translate("desktop.tools.intro")}</p>
      {tools.off !== null ? (
        <p className="app-setting-help">{tools.off}</p>
      ) : (
        tools.servers !== null && (
          <>
            {tools.servers.length === 0 ? (
              <p className="app-setting-help">{translate("desktop.tools.none")}</p>
            ) : (
              <ul aria-label={translate("desktop.tools.added")}>
                {tools.servers.map((server) => {
                  const lent = lentTo(server.name);
                  return (
                    <li key={server.name}>
                      <strong>{server.title}</strong> <span>{stateText(server)}</span>
                      {lent.length > 0 && (
                        <>
                          {" "}
                          <span>{translate("desktop.tools.lentTo", { count: lent.length })}</span>{" "}
                          <Button
                            disabled={busy}
                            aria-label={translate("desktop.tools.takeBackThing", { name: server.title })}
                            onClick={() => void takeBack(server)}
                          >
                            {translate("desktop.tools.takeBack")}
                          </Button>
                        </>
                      )}{" "}
                      <Button
                        disabled={busy}
                        aria-label={translate("desktop.tools.removeThing", { name: server.title })}
                        onClick={() => void act("mcp.remove", { name: server.name })}
                      >
                        {translate("desktop.tools.remove")}
                      </Button>
                    </li>
                  );
                })}
              </ul>
            )}
            {tools.catalog.length > 0 && (
              <>
                <h4>{translate("desktop.tools.available")}</h4>
                <ul aria-label={translate("desktop.tools.available")}>
                  {tools.catalog.map((entry) => (
                    <CatalogCard key={entry.id} entry={entry} onChanged={() => void load()} />
                  ))}
                </ul>
              </>
            )}
            {tools.found.length > 0 && (
              <>
                <h4>{translate("desktop.tools.found")}</h4>
                <ul aria-label={translate("desktop.tools.found")}>
                  {tools.found.map((entry) => (
                    <li key={entry.id}>
                      <strong>{entry.title}</strong> <span>{translate("desktop.tools.fromApp", { app: entry.appTitle })}</span>{" "}
                      {entry.remote ? (
                        <span className="app-setting-help">{translate("desktop.tools.remote")}</span>
                      ) : (
                        <Button
                          disabled={busy}
                          aria-label={translate("desktop.tools.addThing", { name: entry.title })}
                          onClick={() => void act("mcp.add", { found_id: entry.id })}
                        >
                          {translate("desktop.tools.add")}
                        </Button>
                      )}
                    </li>
                  ))}
                </ul>
              </>
            )}
          </>
        )
      )}
      {error !== null && <p role="alert">{error}</p>}
    </section>
  );
}
