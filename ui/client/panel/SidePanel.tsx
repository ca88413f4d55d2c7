import { useEffect, useMemo, useRef, useState } from "react";
import type { ApiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import type { HostTab } from "../shell/shellHost";
import type { ShownIdentity } from "../shell/shellTargets";
import { ContextTab } from "./ContextTab";
import { fileSource } from "./fileSource";
import { FilesTab, type ContextStar } from "./FilesTab";
import { NotifiedTab, type PanelAgent } from "./NotifiedTab";
import type { ProcessRow } from "./panelFormatters";
import { hostTabKey, isHostTabKey, panelTabs, panelView, threadIdOf, type PanelTabKey, type PanelTarget } from "./panelTabs";
import { ProcessesTab } from "./ProcessesTab";
import { PulseTab } from "./PulseTab";
import { useCompactRow } from "./useCompactRow";
import { usePanelEdgeDrag } from "./usePanelEdgeDrag";
import { usePulse } from "./usePulse";
import { useThreadContext } from "./useThreadContext";
import { Button, IconButton, IconClose, ItemButton } from "../kit";

export interface SidePanelProps {
  api: ApiClient;
  /** The open conversation; null when only the host's pane tabs can show. */
  target: PanelTarget | null;
  agents?: readonly PanelAgent[];
  /** On a narrow screen the panel is a sheet over the conversation. */
  narrow?: boolean;
  width: number;
  onWidth: (width: number) => void;
  onClose: () => void;
  /** Told after the thread's notified members change. */
  onMembersChanged?: () => void;
  /** Given together, the shell keeps the maximized state; otherwise the panel keeps its own. */
  maximized?: boolean;
  onToggleMaximized?: () => void;
  /** The host's pane tabs (the canvas), offered beside the conversation's details. */
  hostTabs?: readonly HostTab[];
  /** The shown conversation's identity, which the host's detail tabs are made for. */
  identity?: ShownIdentity;
  detailsTabs?: (identity: ShownIdentity) => readonly HostTab[];
  /** A tab to show ("files", "host:canvas"…); shown again whenever it or `tabSeq` changes. */
  tab?: PanelTabKey | null;
  tabSeq?: number;
  /** Tells the host which of its pane tabs shows (null when none of them, or when the panel closes). */
  onTab?: (key: string | null) => void;
}

const TAB_LABELS: Record<string, string> = {
  files: "panel.tab.files",
  context: "panel.tab.context",
  heartbeat: "panel.tab.pulse",
  notified: "panel.tab.notified",
  home: "panel.tab.home",
  processes: "panel.tab.running",
};

const targetKey = (target: PanelTarget | null) =>
  !target ? "none" : target.kind === "channel" ? `channel:${target.threadId}` : target.kind === "dm" ? `dm:${target.sessionId}` : `unified:${target.agentId}`;

/** Beside the open conversation: its files, its context, its pulse and the processes its agent started, and the host's tabs. */
export function SidePanel(props: SidePanelProps) {
  const { api, target, agents = [], narrow = false, width, onWidth, onClose, onMembersChanged, hostTabs = [], identity, detailsTabs } = props;
  const t = useTranslate();
  const detailTabs = target && identity && detailsTabs ? detailsTabs(identity) : [];
  const paneKeys = hostTabs.map((tab) => tab.key);
  const detailKeys = detailTabs.map((tab) => tab.key);
  const [wanted, setWanted] = useState<PanelTabKey | null>(props.tab ?? null);
  const [processes, setProcesses] = useState<ProcessRow[]>([]);
  const [ownMaximized, setOwnMaximized] = useState(false);
  const controlled = props.maximized !== undefined && props.onToggleMaximized !== undefined;
  const maximized = controlled ? props.maximized! : ownMaximized;
  const toggleMaximized = controlled ? props.onToggleMaximized! : () => setOwnMaximized((value) => !value);

  const key = targetKey(target);
  const previousKey = useRef(key);
  const targetChanged = previousKey.current !== key;
  const shown = panelView(target, wanted, { paneKeys, detailKeys, targetChanged });
  const showsPane = shown !== null && isHostTabKey(shown) && paneKeys.includes(shown.slice(5));
  const lastDetails = useRef<PanelTabKey | null>(null);
  useEffect(() => {
    previousKey.current = key;
    if (targetChanged) setWanted(shown);
  }, [key, targetChanged, shown]);
  useEffect(() => {
    if (shown !== null && !showsPane) lastDetails.current = shown;
  }, [shown, showsPane]);

  // The shell asks for a tab (a host's "pane" event): it shows even when it already was asked
  // for once. Asking for none brings back the conversation's details, where they were left.
  useEffect(() => {
    setWanted(props.tab ?? lastDetails.current);
  }, [props.tab, props.tabSeq]);

  const onTab = useRef(props.onTab);
  onTab.current = props.onTab;
  const shownPane = showsPane ? shown!.slice(5) : null;
  useEffect(() => onTab.current?.(shownPane), [shownPane]);
  useEffect(() => () => onTab.current?.(null), []);

  const threadId = target ? threadIdOf(target) : null;
  const context = useThreadContext(api, threadId);
  const pulse = usePulse(api, threadId, shown === "heartbeat");
  const filesSource = useMemo(() => (target ? fileSource(api, target, false) : null), [api, key]); // eslint-disable-line react-hooks/exhaustive-deps
  const homeSource = useMemo(() => (target ? fileSource(api, target, true) : null), [api, key]); // eslint-disable-line react-hooks/exhaustive-deps
  const saved = context.saved;
  const star: ContextStar | null = saved ? { attached: (path) => saved.files.includes(path), toggle: context.toggleFile } : null;

  const tabs = target ? panelTabs(target, { processesExist: processes.length > 0, processesOpen: shown === "processes", hostKeys: detailKeys }) : [];
  const labelOf = (tab: PanelTabKey) => {
    if (!isHostTabKey(tab)) return t(TAB_LABELS[tab]!);
    return detailTabs.find((candidate) => hostTabKey(candidate.key) === tab)?.label ?? "";
  };
  const markedOf = (tab: PanelTabKey) => isHostTabKey(tab) && detailTabs.some((candidate) => hostTabKey(candidate.key) === tab && candidate.marked);

  const panelRef = useRef<HTMLElement>(null);
  const onEdgeDown = usePanelEdgeDrag(panelRef, width, onWidth);
  const switcherRef = useRef<HTMLDivElement>(null);
  const tabsRef = useRef<HTMLDivElement>(null);
  const switcherCompact = useCompactRow(switcherRef, hostTabs.map((tab) => tab.label).join("|"));
  const tabsCompact = useCompactRow(tabsRef, `${showsPane}|${tabs.map(labelOf).join("|")}`);

  const tabButton = (tab: string, label: string, marked: boolean, selected: boolean, onClick: () => void) => (
    <ItemButton key={tab} role="tab" aria-selected={selected} data-tab={tab} className="side-panel__tab" onClick={onClick}>
      {label}
      {marked ? <span className="side-panel__dot" title={t("panel.somethingNew")} aria-label={t("panel.somethingNew")} /> : null}
    </ItemButton>
  );
  const detailsRow =
    tabs.length > 0 && !showsPane ? (
      <div className={`side-panel__tabs${tabsCompact ? " is-compact" : ""}`} role="tablist" ref={tabsRef}>
        {tabs.map((tab) => tabButton(tab, labelOf(tab), markedOf(tab), tab === shown, () => setWanted(tab)))}
      </div>
    ) : null;
  const switcher =
    hostTabs.length > 0 ? (
      <div className={`side-panel__tabs side-panel__switcher${switcherCompact ? " is-compact" : ""}`} role="tablist" ref={switcherRef}>
        {target ? tabButton("details", t("panel.details"), false, !showsPane, () => setWanted(lastDetails.current)) : null}
        {hostTabs.map((tab) => tabButton(hostTabKey(tab.key), tab.label, tab.marked === true, shown === hostTabKey(tab.key), () => setWanted(hostTabKey(tab.key))))}
      </div>
    ) : null;

  let body: React.ReactNode = null;
  if (shown === "files" && filesSource) body = <FilesTab key={`files:${key}`} source={filesSource} star={target?.kind === "channel" ? star : null} />;
  else if (shown === "home" && homeSource) body = <FilesTab key={`home:${key}`} source={homeSource} star={target?.kind === "dm" ? star : null} />;
  else if (shown === "context") body = <ContextTab context={context} filesTabName={t(target?.kind === "channel" ? "panel.tab.files" : "panel.tab.home")} />;
  else if (shown === "heartbeat") body = <PulseTab pulse={pulse} channel={target?.kind === "channel"} />;
  else if (shown === "notified" && target?.kind === "channel")
    body = <NotifiedTab key={key} api={api} channelId={target.channelId} threadId={target.threadId} agents={agents} onMembersChanged={onMembersChanged} />;
  else if (shown !== null && isHostTabKey(shown)) {
    const host = showsPane ? hostTabs.find((tab) => hostTabKey(tab.key) === shown) : detailTabs.find((tab) => hostTabKey(tab.key) === shown);
    body = host?.render() ?? null;
  }

  const classes = ["side-panel", narrow ? "side-panel--sheet" : "", maximized ? "is-maximized" : ""].filter(Boolean).join(" ");
  return (
    <aside className={classes} ref={panelRef} style={narrow || maximized ? undefined : { width }} data-tab={shown ?? ""}>
      {narrow || maximized ? null : <div className="side-panel__edge" title={t("panel.dragToResize")} aria-label={t("panel.resize")} onPointerDown={onEdgeDown} />}
      <header className="side-panel__header">
        {switcher ?? detailsRow}
        <div className="side-panel__controls">
          {narrow ? null : (
            <Button className="side-panel__maximize" aria-label={t(maximized ? "panel.restoreLabel" : "panel.maximizeLabel")} aria-pressed={maximized} onClick={toggleMaximized}>
              {t(maximized ? "panel.restore" : "panel.maximize")}
            </Button>
          )}
          <IconButton icon={IconClose} className="side-panel__close" label={t("common.close")} onClick={onClose} />
        </div>
      </header>
      {switcher ? detailsRow : null}
      <div className="side-panel__body">
        {body}
        {target ? <ProcessesTab api={api} target={target} shown={shown === "processes"} onList={setProcesses} /> : null}
      </div>
    </aside>
  );
}
