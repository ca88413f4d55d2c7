import { useCallback, useEffect, useRef, useState } from "react";
import { isPlainObject } from "../../client/kit/isPlainObject";
import { useVisiblePoll } from "../../client/kit/useVisiblePoll";
import { edgeCall, folderAdd, folderPick, onEdgeEvent, type Reply } from "../desktopCommands";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { subscribeWhileMounted } from "../canvas/useCanvas";
import { folderLabel } from "../status/homePaths";
import { FolderChip } from "../status/FolderChip";
import { viewKey, type ShellView } from "./conversations";
import {
  actionOutcome,
  distinctServers,
  elsewhere,
  heldFolders,
  holderOf,
  latestThread,
  lentServers,
  shownConversationId,
  shownServerName,
  toolServers,
  type ElsewhereConversation,
  type HostFacts,
  type LatestThread,
  type ToolServer,
} from "./stripModel";
import { Button, ItemButton } from "../../client/kit";

export const TOOL_POLL_MS = 5000;
export const STRIP_HINT_KEY = "ovra-app.hint.strip";

function hintDismissed(): boolean {
  try {
    return window.localStorage.getItem(STRIP_HINT_KEY) === "1";
  } catch {
    // Without storage the hint could never be put away: it is not shown at all.
    return true;
  }
}

interface Tools {
  all: ToolServer[];
  lent: string[];
  others: ElsewhereConversation[];
}

const NO_TOOLS: Tools = { all: [], lent: [], others: [] };

/** Under an agent's conversation: what it can reach on this computer, and the controls to change that. */
export function ConversationStrip({ view, facts }: { view: ShellView; facts: HostFacts }) {
  if (view.kind !== "unified" && !(view.kind === "dm" && view.marked)) return null;
  return <Strip view={view} facts={facts} />;
}

function Strip({ view, facts }: { view: Extract<ShellView, { kind: "unified" | "dm" }>; facts: HostFacts }) {
  const t = useDesktopTranslate();
  const subject = view.kind === "dm" ? view.sessionId : view.agentId;
  const shownId = shownConversationId(view, facts);
  const holder = holderOf(view, shownId);
  const holderText = JSON.stringify(holder);

  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const [tools, setTools] = useState<Tools>(NO_TOOLS);
  const [latest, setLatest] = useState<LatestThread | null>(null);
  const [hintGone, setHintGone] = useState(hintDismissed);

  // Replies are dropped once the subject changed or the strip went away.
  const generation = useRef(0);
  useEffect(() => {
    generation.current += 1;
    setOpen(false);
    setBusy(false);
    setError(null);
    setNote(null);
    setTools(NO_TOOLS);
    setLatest(null);
    return () => {
      generation.current += 1;
    };
  }, [subject]);

  const guarded = useCallback(<T,>(work: Promise<T>, apply: (value: T) => void) => {
    const at = generation.current;
    work.then(
      (value) => {
        if (generation.current === at) apply(value);
      },
      () => {},
    );
  }, []);

  const agentId = view.kind === "unified" ? view.agentId : null;
  const refreshLatest = useCallback(() => {
    if (agentId === null) return;
    guarded(edgeCall("conversation.latest", { agent_id: agentId }), (reply) => {
      const thread = latestThread(reply);
      if (thread !== undefined) setLatest(thread);
    });
  }, [agentId, guarded]);

  // Polls overlap when the agent is slow: only the newest request's answer is shown.
  const toolsRequest = useRef(0);
  const refreshTools = useCallback(() => {
    const current: unknown = JSON.parse(holderText);
    if (current === null) return;
    const mine = ++toolsRequest.current;
    guarded(Promise.all([edgeCall("mcp.servers"), edgeCall("mcp.of", current)]), ([servers, of]) => {
      if (mine === toolsRequest.current) setTools({ all: toolServers(servers), lent: lentServers(of), others: elsewhere(of) });
    });
  }, [holderText, guarded]);

  useEffect(() => {
    refreshLatest();
    if (agentId === null) return;
    return subscribeWhileMounted(() =>
      onEdgeEvent((event) => {
        if (isPlainObject(event) && (event.event === "session.turn_complete" || event.event === "session.connected")) refreshLatest();
      }),
    );
  }, [agentId, refreshLatest]);

  useEffect(() => {
    if (holderText !== "null") refreshTools();
  }, [holderText, refreshTools]);
  useVisiblePoll(refreshTools, TOOL_POLL_MS, holderText !== "null");

  const act = (call: () => Promise<Reply>, fallback: string) => {
    if (busy) return;
    setBusy(true);
    setError(null);
    setNote(null);
    const at = generation.current;
    call()
      .catch(() => ({ ok: false }))
      .then((reply) => {
        if (generation.current !== at) return;
        setBusy(false);
        const outcome = actionOutcome(reply, fallback, t("desktop.strip.noLongerHeld"));
        if (outcome.kind === "cancelled") return;
        refreshLatest();
        setError(outcome.error);
        if (outcome.note) setNote(t("desktop.strip.alreadyHas"));
        refreshTools();
      });
  };

  const dismissHint = () => {
    try {
      window.localStorage.setItem(STRIP_HINT_KEY, "1");
    } catch {
      // Nothing to remember it in; it stays away for this strip.
    }
    setHintGone(true);
  };

  const folderConversationId = view.kind === "unified" ? (latest?.sessionId ?? null) : shownId;
  const held = heldFolders(facts.folders, folderConversationId);
  const main = held[0];
  const isFolderConversation = view.kind === "dm" && facts.folderSessions.has(view.sessionId);

  const parts: string[] = [];
  if (main) parts.push(`📁 ${folderLabel(t, main.path)}${held.length > 1 ? ` +${held.length - 1}` : ""}`);
  else if (isFolderConversation) parts.push(t("desktop.strip.noFolder"));
  const serverCount = distinctServers(tools.lent, tools.others);
  if (serverCount > 0) parts.push(`🔧 ${serverCount}`);
  const summary = `💻 ${parts.length > 0 ? parts.join(" · ") : t("desktop.strip.work")}`;

  const folderRows = (conversationId: string, folders: typeof held) =>
    folders.map((folder) => {
      const name = folderLabel(t, folder.path);
      return (
        <li key={folder.path} className="app-strip-folder">
          <FolderChip path={folder.path} mark={folder.home && folders.length > 1 ? t("desktop.computer.main") : undefined} />
          <Button
            disabled={busy}
            aria-label={t("desktop.strip.stopLendingThing", { name })}
            onClick={() =>
              act(() => edgeCall("folder.release", { session_id: conversationId, path: folder.path }), t("desktop.strip.folderNotReleased"))
            }
          >
            {t("desktop.strip.stopLending")}
          </Button>
        </li>
      );
    });

  const toolFallback = t("desktop.common.didNotWork");
  const offered = tools.all.filter((server) => !tools.lent.includes(server.name) && server.state !== "failed");

  return (
    <div className="app-strip">
      <ItemButton
        className="app-strip-summary"
        title={main?.path}
        aria-expanded={open}
        disabled={busy}
        onClick={() => {
          if (!hintGone) dismissHint();
          if (!open) refreshLatest();
          setOpen(!open);
        }}
      >
        {summary}
      </ItemButton>
      {facts.edgeSession !== null && facts.edgeSession.key === viewKey(view) && (
        <span className="app-strip-voice" role="img" aria-label={t("desktop.strip.voiceHere")}>
          🎙
        </span>
      )}
      {!hintGone && !open && (
        <p className="app-strip-hint">
          {t("desktop.strip.hint")}{" "}
          <Button onClick={dismissHint}>
            {t("desktop.strip.gotIt")}
          </Button>
        </p>
      )}
      {open && (
        <div className="app-strip-popover" role="dialog" aria-label={t("desktop.computer.title")}>
          {view.kind === "unified" && (
            <Button disabled={busy} onClick={() => act(() => folderPick(null), t("desktop.strip.folderNotUsed"))}>
              {t("desktop.strip.workInFolder")}
            </Button>
          )}
          {view.kind === "unified" && latest !== null && (
            <section>
              <h3>{t("desktop.strip.threadFolders")}</h3>
              <p>{latest.title || t("desktop.strip.thisThread")}</p>
              <ul>{folderRows(latest.sessionId, held)}</ul>
              <Button
                disabled={busy}
                onClick={() => act(() => folderAdd(latest.sessionId, view.agentId), t("desktop.strip.folderNotAdded"))}
              >
                {t("desktop.strip.addThreadFolder")}
              </Button>
            </section>
          )}
          {isFolderConversation &&
            (main && shownId !== null ? (
              <section>
                <ul>{folderRows(shownId, held)}</ul>
                <Button disabled={busy} onClick={() => act(() => folderAdd(shownId), t("desktop.strip.folderNotAdded"))}>
                  {t("desktop.strip.addFolder")}
                </Button>
              </section>
            ) : (
              <Button disabled={busy} onClick={() => act(() => folderPick(shownId), t("desktop.strip.folderNotUsed"))}>
                {t("desktop.strip.lendFolder")}
              </Button>
            ))}
          {holder !== null && tools.all.length > 0 && (
            <section>
              <h3>{t(view.kind === "unified" ? "desktop.strip.toolsEveryMessage" : "desktop.computer.localTools")}</h3>
              <ul>
                {tools.lent.map((name) => {
                  const shown = shownServerName(tools.all, name);
                  return (
                    <li key={`lent:${name}`}>
                      {`🔧 ${shown}`}
                      <Button
                        disabled={busy}
                        aria-label={t("desktop.strip.stopLendingThing", { name: shown })}
                        onClick={() => act(() => edgeCall("mcp.release", { ...holder, server: name }), toolFallback)}
                      >
                        {t("desktop.strip.stopLending")}
                      </Button>
                    </li>
                  );
                })}
                {offered.map((server) => (
                  <li key={`offer:${server.name}`}>
                    {server.title || server.name}
                    <Button
                      disabled={busy}
                      aria-label={t("desktop.strip.lendThing", { name: server.title || server.name })}
                      onClick={() => act(() => edgeCall("mcp.lend", { ...holder, server: server.name }), toolFallback)}
                    >
                      {t("desktop.strip.lend")}
                    </Button>
                  </li>
                ))}
              </ul>
              {tools.others.length > 0 && (
                <>
                  <h3>{t("desktop.strip.lentInOne")}</h3>
                  <ul>
                    {tools.others.flatMap((conversation) =>
                      conversation.servers.map((name) => {
                        const shown = shownServerName(tools.all, name);
                        const title = conversation.title || t("desktop.strip.aConversation");
                        return (
                          <li key={`${conversation.sessionId}:${name}`}>
                            {`🔧 ${shown} · ${title}`}
                            <Button
                              disabled={busy}
                              aria-label={t("desktop.strip.stopLendingIn", { name: shown, conversation: title })}
                              onClick={() =>
                                act(() => edgeCall("mcp.release", { session_id: conversation.sessionId, server: name }), toolFallback)
                              }
                            >
                              {t("desktop.strip.stopLending")}
                            </Button>
                          </li>
                        );
                      }),
                    )}
                  </ul>
                </>
              )}
            </section>
          )}
          {error !== null && <p role="alert">{error}</p>}
          {note !== null && <p role="status">{note}</p>}
        </div>
      )}
    </div>
  );
}
