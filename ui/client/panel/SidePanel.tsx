import type { ShownIdentity } from "../shell/shellTargets";
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import type { ApiClient } from "../api/apiClient";
import { MarkdownView } from "../feed/MarkdownView";
import { useTranslate } from "../i18n/useTranslate";
import { useRequestGuard } from "../kit/useRequestGuard";
import { dragContextWidth } from "../shell/storedLayout";
import { runningSince } from "./panelFormatters";
import { agentIdOf, defaultTab, panelTabs, shownTab, type PanelTabKey, type PanelTarget } from "./panelTabs";

interface HostPanelTab {
  key: string;
  label: string;
  render: () => ReactNode;
  marked?: boolean;
}

interface SidePanelProps {
  api: ApiClient;
  target: PanelTarget;
  width: number;
  onWidth: (width: number) => void;
  onClose: () => void;
  hostTabs?: readonly HostPanelTab[];
  /** Tells the host which of its tabs shows (null when none of them). */
  onTab?: (key: string | null) => void;
  /** The tab a host event asked for; null for the conversation's own details. */
  tab?: string | null;
  /** The conversation shown, as the host hears of it. */
  identity?: ShownIdentity;
}

const TAB_LABELS: Record<string, string> = {
  files: "panel.tab.files",
  context: "panel.tab.context",
  heartbeat: "panel.tab.pulse",
  notified: "panel.tab.notified",
  home: "panel.tab.home",
  processes: "panel.tab.running",
};

const targetKey = (target: PanelTarget) =>
  target.kind === "channel" ? `channel:${target.threadId}` : target.kind === "dm" ? `dm:${target.sessionId}` : `unified:${target.agentId}`;

/** Beside the open conversation: its files, its context and the processes its agent started, and the host's tabs. */
export function SidePanel({ api, target, width, onWidth, onClose, hostTabs = [], onTab }: SidePanelProps) {
  const t = useTranslate();
  const hostKeys = hostTabs.map((tab) => tab.key);
  const [wanted, setWanted] = useState<PanelTabKey>(defaultTab(target));
  const [processes, setProcesses] = useState<ProcessRow[]>([]);
  const key = targetKey(target);
  const previousKey = useRef(key);
  const targetChanged = previousKey.current !== key;
  const tab = shownTab(target, wanted, { targetChanged, hostKeys });
  useEffect(() => {
    previousKey.current = key;
    if (targetChanged) setWanted(tab);
  }, [key, targetChanged, tab]);
  useEffect(() => {
    onTab?.(tab.startsWith("host:") ? tab.slice(5) : null);
  }, [tab, onTab]);

  const tabs = panelTabs(target, { processesExist: processes.length > 0, processesOpen: tab === "processes", hostKeys });
  const panelRef = useRef<HTMLElement>(null);
  const onEdgeDown = (event: React.PointerEvent) => {
    const start = { startWidth: width, startX: event.clientX };
    const shared = panelRef.current?.parentElement?.getBoundingClientRect().width ?? null;
    document.documentElement.classList.add("shell-resizing");
    const move = (moved: PointerEvent) =>
      onWidth(dragContextWidth({ ...start, x: moved.clientX, sharedWidth: shared, windowWidth: window.innerWidth }));
    const up = () => {
      document.documentElement.classList.remove("shell-resizing");
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };

  return (
    <aside className="side-panel" ref={panelRef} style={{ width }} data-tab={tab}>
      <div className="side-panel__edge" title={t("panel.dragToResize")} onPointerDown={onEdgeDown} />
      <header className="side-panel__tabs" role="tablist">
        {tabs.map((key) => {
          const host = key.startsWith("host:") ? hostTabs.find((candidate) => `host:${candidate.key}` === key) : undefined;
          return (
            <button key={key} type="button" role="tab" aria-selected={key === tab} data-tab={key} className="side-panel__tab" onClick={() => setWanted(key)}>
              {host ? host.label : t(TAB_LABELS[key]!)}
              {host?.marked ? <span className="side-panel__dot" title={t("panel.somethingNew")} /> : null}
            </button>
          );
        })}
        <button type="button" className="kit-btn side-panel__close" aria-label={t("common.close")} onClick={onClose}>
          ×
        </button>
      </header>
      <div className="side-panel__body">
        {tab === "files" ? <FilesTab key={key} api={api} target={target} /> : null}
        {tab === "home" ? <FilesTab key={`home:${key}`} api={api} target={target} home /> : null}
        {tab.startsWith("host:") ? hostTabs.find((candidate) => `host:${candidate.key}` === tab)?.render() : null}
        <ProcessesTab api={api} target={target} shown={tab === "processes"} onList={setProcesses} />
      </div>
    </aside>
  );
}

interface DirectoryEntry {
  name: string;
  path: string;
  is_dir: boolean;
}

function FilesTab({ api, target, home = false }: { api: ApiClient; target: PanelTarget; home?: boolean }) {
  const t = useTranslate();
  const begin = useRequestGuard();
  const [root, setRoot] = useState<DirectoryEntry[] | "loading" | "failed">("loading");
  const [open, setOpen] = useState<{ path: string; content: string | null } | null>(null);
  const agentId = agentIdOf(target);

  const list = useCallback(
    (path: string): Promise<DirectoryEntry[]> => {
      if (home && agentId) return api.getAgentHomeDir(agentId, path) as Promise<DirectoryEntry[]>;
      if (target.kind === "dm") return api.getWorkspaceDir(target.sessionId, path) as Promise<DirectoryEntry[]>;
      if (target.kind === "channel") return api.getChannelDir(target.channelId, path) as Promise<DirectoryEntry[]>;
      return Promise.resolve([]);
    },
    [api, target, home, agentId],
  );
  const read = useCallback(
    async (path: string): Promise<string> => {
      const answer = (home && agentId
        ? await api.getAgentHomeFileContent(agentId, path)
        : target.kind === "dm"
          ? await api.getFileContent(target.sessionId, path)
          : target.kind === "channel"
            ? await api.getChannelFileContent(target.channelId, path)
            : null) as { content?: unknown } | null;
      if (typeof answer?.content !== "string") throw new Error("no content");
      return answer.content;
    },
    [api, target, home, agentId],
  );

  useEffect(() => {
    const current = begin();
    setRoot("loading");
    list("").then(
      (entries) => current() && setRoot(Array.isArray(entries) ? entries : []),
      () => current() && setRoot("failed"),
    );
  }, [list, begin]);

  const openFile = (path: string) => {
    const current = begin();
    setOpen({ path, content: null });
    read(path).then(
      (content) => current() && setOpen({ path, content }),
      () => current() && setOpen({ path, content: t("panel.couldNotRead") }),
    );
  };

  if (open) {
    return (
      <div className="file-viewer" data-path={open.path}>
        <header className="file-viewer__header">
          <button type="button" className="kit-btn" onClick={() => setOpen(null)}>
            ← {open.path}
          </button>
        </header>
        {open.content === null ? (
          <p>{t("common.loading")}</p>
        ) : open.path.toLowerCase().endsWith(".md") ? (
          // A workspace's Markdown is as untrusted as a model's: the feed's renderer and rules.
          <div className="file-viewer__markdown">
            <MarkdownView content={open.content} />
          </div>
        ) : (
          <pre className="file-viewer__text">{open.content}</pre>
        )}
      </div>
    );
  }
  if (root === "loading") return <p className="files__note">{t("common.loading")}</p>;
  if (root === "failed") return <p className="files__note">{t("panel.file.loadFailed")}</p>;
  if (root.length === 0) return <p className="files__note">{t("panel.file.empty")}</p>;
  return (
    <ul className="files__tree">
      {root.map((entry) => (
        <FileRow key={entry.path} entry={entry} depth={0} list={list} onOpen={openFile} />
      ))}
    </ul>
  );
}

function FileRow({ entry, depth, list, onOpen }: { entry: DirectoryEntry; depth: number; list: (path: string) => Promise<DirectoryEntry[]>; onOpen: (path: string) => void }) {
  const [children, setChildren] = useState<DirectoryEntry[] | null>(null);
  const begin = useRequestGuard();
  const toggle = () => {
    if (!entry.is_dir) return onOpen(entry.path);
    if (children) return setChildren(null);
    const current = begin();
    list(entry.path).then((found) => current() && setChildren(found), () => undefined);
  };
  return (
    <li className="files__row" data-path={entry.path}>
      <button type="button" className="files__entry" style={{ paddingLeft: depth * 14 + 12 }} onClick={toggle}>
        {entry.is_dir ? (children ? "▾ " : "▸ ") : ""}
        {entry.name}
      </button>
      {children ? (
        <ul>
          {children.map((child) => (
            <FileRow key={child.path} entry={child} depth={depth + 1} list={list} onOpen={onOpen} />
          ))}
        </ul>
      ) : null}
    </li>
  );
}

interface ProcessRow {
  process_id: string;
  command: string;
  kind?: string;
  where?: string;
  status?: string;
  started_at?: string | number;
  exit_code?: number | null;
  end_reason?: string | null;
}

const REASONS = new Set(["agent", "person", "folder", "deleted", "restart", "user", "paused", "idle", "limit", "task_ended"]);
const PROCESS_POLL_MS = 10_000;

function ProcessesTab({ api, target, shown, onList }: { api: ApiClient; target: PanelTarget; shown: boolean; onList: (rows: ProcessRow[]) => void }) {
  const t = useTranslate();
  const begin = useRequestGuard();
  const [rows, setRows] = useState<ProcessRow[]>([]);
  const scope = target.kind === "dm" ? { sessionId: target.sessionId } : target.kind === "unified" ? { agentId: target.agentId } : null;
  const scopeKey = JSON.stringify(scope);
  const load = useCallback(() => {
    if (!scope) return;
    const current = begin();
    (api.listProcesses(scope) as Promise<ProcessRow[]>).then(
      (found) => {
        if (!current()) return;
        const list = Array.isArray(found) ? found : [];
        setRows(list);
        onList(list);
      },
      () => undefined,
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [api, scopeKey, begin, onList]);
  useEffect(() => {
    load();
    const poll = setInterval(load, PROCESS_POLL_MS);
    return () => clearInterval(poll);
  }, [load]);
  if (!shown) return null;
  if (rows.length === 0) return <p className="files__note">{t("panel.proc.none")}</p>;
  const now = Date.now();
  const state = (row: ProcessRow) => {
    if (row.status === "running") return t("panel.proc.running", { since: runningSince(new Date(row.started_at ?? now).getTime(), now, t) });
    if (row.status === "exited") return t("panel.proc.finished", { code: row.exit_code ?? "?" });
    if (row.end_reason && REASONS.has(row.end_reason)) return t("panel.proc.stopped", { reason: t(`panel.proc.reason.${row.end_reason}`) });
    return t("panel.proc.stoppedPlain");
  };
  return (
    <ul className="processes">
      {rows.map((row) => (
        <li key={row.process_id} className="processes__row" data-process={row.process_id}>
          <code>{row.command}</code> · {row.kind === "serve" ? t("panel.proc.server") : t("panel.proc.run")} ·{" "}
          {row.where === "computer" ? t("panel.proc.computer") : t("panel.proc.container")} · <span>{state(row)}</span>
        </li>
      ))}
    </ul>
  );
}
