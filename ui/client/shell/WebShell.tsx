import { useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import type { ApiClient } from "../api/apiClient";
import { storedApiKey } from "../api/currentAgent";
import type { TerminalScope } from "../api/operations/speech";
import type { Agent, Session } from "../api/types";
import { useSignInGeneration } from "../api/useSignInGeneration";
import { LanguageProvider } from "../i18n/LanguageProvider";
import { useLanguageSetting } from "../i18n/useLanguageSetting";
import { useTranslate } from "../i18n/useTranslate";
import { useRequestGuard } from "../kit/useRequestGuard";
import { SidePanel } from "../panel/SidePanel";
import { TerminalDrawer } from "../panel/TerminalDrawer";
import { ConnectionBanner } from "../realtime/ConnectionBanner";
import { useRealtime } from "../realtime/useRealtime";
import type { ServicesMap } from "../services/servicesMap";
import { ApprovalPane } from "../approvals/ApprovalPane";
import { ApprovalStore } from "../approvals/ApprovalStore";
import { ApprovalStoreContext } from "../approvals/approvalStoreContext";
import { approvalScope, InlineApprovalBar } from "../approvals/InlineApprovalBar";
import type { ApprovalInboxItem } from "../approvals/types";
import { DraftStore } from "../composer/DraftStore";
import { ServicesProvider } from "../services/ServicesProvider";
import { SettingsModal } from "../settings/SettingsModal";
import { showAppBadge } from "./appBadge";
import { ShellComposer, ShellDraftsContext } from "./ShellComposer";
import { DmConversationView, type ComposerSlotProps } from "./DmConversationView";
import type { ShellHost } from "./shellHost";
import { identityOf, panelTargetOf, renderTarget, selectedIdOf, terminalScopeOf } from "./shellTargets";
import { readCollapsed, readContextWidth, writeCollapsed, writeContextWidth } from "./storedLayout";
import { unreadTotal, useShellLists, type InboxRow } from "./useShellLists";
import { useShellHistory } from "./useShellHistory";

export type ShellSection = { kind: "inbox" } | { kind: "direct" } | { kind: "work" } | { kind: "channels" } | { kind: "agents" } | { kind: "agent"; agentId: string };

export interface WebShellProps {
  api: ApiClient;
  host?: ShellHost;
  services?: ServicesMap;
  /** The composer for a conversation, in place of the shell's own. */
  composer?: (props: ComposerSlotProps) => ReactNode;
  /** Wraps the shell's tree in providers that live as long as one sign-in (the drafts). */
  wrap?: (children: ReactNode) => ReactNode;
}

/**
 * The signed-in frame. Keyed by the sign-in generation: when another user signs in,
 * the whole shell mounts afresh, so no draft, cache or open view of the last user stays.
 */
export function WebShell(props: WebShellProps) {
  const generation = useSignInGeneration();
  return <SignedInShell key={generation} generation={generation} {...props} />;
}

function SignedInShell(props: WebShellProps & { generation: number }) {
  const setting = useLanguageSetting(props.api);
  // Made once per mount, which is once per sign-in generation.
  const [drafts] = useState(() => new DraftStore());
  const [approvals] = useState(() => new ApprovalStore());
  const inner = (
    <ServicesProvider services={props.services ?? {}}>
      <ApprovalStoreContext.Provider value={approvals}>
        <ShellDraftsContext.Provider value={drafts}>
          <ShellFrame {...props} approvals={approvals} />
        </ShellDraftsContext.Provider>
      </ApprovalStoreContext.Provider>
    </ServicesProvider>
  );
  return (
    <LanguageProvider
      language={setting.language}
      setLanguage={setting.setLanguage}
      instanceLanguage={setting.instanceLanguage}
      setInstanceLanguage={setting.setInstanceLanguage}
    >
      <div className="web-shell" data-generation={props.generation} lang={setting.language}>
        {props.wrap ? props.wrap(inner) : inner}
      </div>
    </LanguageProvider>
  );
}

const agentName = (agents: readonly Agent[], id: string | null | undefined, fallback: string) =>
  agents.find((agent) => agent.id === id)?.name ?? fallback;

function ShellFrame({ api, host, services, composer, approvals }: WebShellProps & { approvals: ApprovalStore }) {
  const t = useTranslate();
  const realtime = useRealtime(storedApiKey() ?? "");
  const { target, open, close, back } = useShellHistory();
  const [section, setSection] = useState<ShellSection>({ kind: "inbox" });
  const [panelOpen, setPanelOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [terminalOpen, setTerminalOpen] = useState(false);
  const [contextWidth, setContextWidth] = useState(readContextWidth);
  const [railCollapsed, setRailCollapsed] = useState(() => readCollapsed("rail"));
  const [listCollapsed, setListCollapsed] = useState(() => readCollapsed("list"));
  const openSessionId = target?.kind === "dm" ? target.sessionId : target?.kind === "channel" ? target.threadId : null;
  const { lists, reload } = useShellLists(api, realtime, openSessionId, approvals);
  const me = useCurrentUser(api, realtime.refused);
  const brand = t("common.brand");

  useEffect(() => writeContextWidth(contextWidth), [contextWidth]);
  useEffect(() => writeCollapsed("rail", railCollapsed), [railCollapsed]);
  useEffect(() => writeCollapsed("list", listCollapsed), [listCollapsed]);

  const total = unreadTotal(lists.inbox);
  useEffect(() => void showAppBadge(total), [total]);

  const identity = useMemo(() => identityOf(target), [target]);
  const identityKey = JSON.stringify(identity);
  useEffect(() => {
    host?.onShown?.(identity);
    // The identity's text stands for it: report only real changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [identityKey, host]);

  // A new target starts without a terminal; the panel follows the conversation it belongs to.
  useEffect(() => setTerminalOpen(false), [selectedIdOf(target)]);

  const openSession = useCallback(
    (session: Pick<Session, "id"> & Partial<Session>, focusMessageId?: number | null) => {
      const known = lists.sessions.find((candidate) => candidate.id === session.id) ?? session;
      open({
        kind: "dm",
        sessionId: known.id,
        agentId: (known.agent_id as string | null | undefined) ?? null,
        metadata: known as Record<string, unknown>,
        title: (known.title as string | undefined) || t("shell.session.untitled"),
        subtitle: agentName(lists.agents, known.agent_id as string | undefined, brand),
        ...(focusMessageId ? { focus: { messageId: focusMessageId, sessionId: known.id, seq: 1 } } : {}),
      });
      void api.markThreadRead(known.id).then(reload, () => undefined);
    },
    [api, lists.sessions, lists.agents, open, reload, t, brand],
  );

  const openInboxRow = useCallback(
    (row: InboxRow) => {
      if (typeof row.action_id === "string") {
        open({ kind: "approval", actionId: row.action_id, title: (row.description as string | undefined) ?? t("shell.inbox.approvalNeeded") });
      } else if (typeof row.session_id === "string") {
        openSession({ id: row.session_id }, (row.first_unread_message_id as number | null | undefined) ?? null);
      }
    },
    [open, openSession, t],
  );

  // Host events: a target to open, or the side pane to show or hide.
  useEffect(() => {
    if (!host?.subscribe) return;
    return host.subscribe((event) => {
      if (event.kind === "open" && "sessionId" in event.target) openSession({ id: event.target.sessionId });
      if (event.kind === "pane") setPanelOpen((shown) => (event.action === "open" ? true : event.action === "close" ? false : !shown));
    });
  }, [host, openSession]);

  const terminalScope = terminalScopeOf(target);
  const terminalPath = services?.terminal?.terminalWsUrl;
  const terminal: ReactNode =
    terminalOpen && terminalScope && terminalPath ? (
      <TerminalDrawer scope={terminalScope as TerminalScope} socketPath={terminalPath} onClose={() => setTerminalOpen(false)} />
    ) : null;

  const context = {
    close,
    back,
    toggleDetails: () => setPanelOpen((shown) => !shown),
    toggleTerminal: terminalScope && terminalPath ? () => setTerminalOpen((shown) => !shown) : null,
  };

  let main: ReactNode;
  if (!target) main = <p className="shell-main__empty">{t("shell.selectConversation")}</p>;
  else if (target.kind === "dm") {
    main = (
      <DmConversationView
        key={target.sessionId}
        api={api}
        sessionId={target.sessionId}
        agent={lists.agents.find((agent) => agent.id === target.agentId) ?? null}
        title={target.title}
        subtitle={target.subtitle}
        onBack={back}
        onToggleDetails={context.toggleDetails}
        composer={composer ?? ((slot) => <ShellComposer {...slot} />)}
        approvals={
          <InlineApprovalBar
            scope={approvalScope("dm", target.sessionId)}
            items={lists.inbox.filter((row): row is InboxRow & ApprovalInboxItem => typeof row.action_id === "string" && row.session_id === target.sessionId)}
            service={services?.approvals}
            realtimeConnected={realtime.connected}
            onChange={() => void reload()}
          />
        }
        below={
          <>
            {context.toggleTerminal ? (
              <button type="button" className="kit-btn shell-terminal-toggle" onClick={context.toggleTerminal}>
                {t("panel.term.title")}
              </button>
            ) : null}
            {terminal}
          </>
        }
      />
    );
  } else if (target.kind === "approval") {
    const row = lists.inbox.find((candidate) => candidate.action_id === target.actionId);
    main = (
      <div className="shell-target" data-approval={target.actionId}>
        <ApprovalPane
          key={target.actionId}
          item={(row as ApprovalInboxItem | undefined) ?? { action_id: target.actionId }}
          service={services?.approvals}
          agentName={agentName(lists.agents, row?.agent_id as string | undefined, brand)}
          realtimeConnected={realtime.connected}
          onChange={() => void reload()}
          onBack={back}
        />
      </div>
    );
  } else {
    main = renderTarget(target, context) ?? (
      <div className="shell-target shell-target--placeholder" data-kind={target.kind}>
        <header className="shell-conversation__header">
          <button type="button" className="kit-btn" onClick={back} aria-label={t("common.back")}>
            ←
          </button>
          <h2 className="shell-conversation__title">{target.title}</h2>
        </header>
      </div>
    );
  }

  const panelTarget = panelTargetOf(target);
  const selected = selectedIdOf(target);

  return (
    <>
      <ConnectionBanner connected={realtime.connected} refused={realtime.refused} setupFailed={realtime.setupFailed} onRetry={realtime.retryNow} />
      <div className="shell-frame" data-user={me ?? ""} data-lists-loaded={String(lists.loaded)} data-target={target ? `${target.kind}:${selected}` : ""}>
        <div className="shell-bar">
          <button type="button" className="kit-btn" onClick={() => setRailCollapsed((value) => !value)}>
            {railCollapsed ? t("shell.sidebar.show") : t("shell.sidebar.hide")}
          </button>
          <button type="button" className="kit-btn" onClick={() => setListCollapsed((value) => !value)}>
            {listCollapsed ? t("shell.list.show") : t("shell.list.hide")}
          </button>
        </div>
        {railCollapsed ? null : (
          <nav className="shell-rail">
            <div className="shell-rail__brand">{brand}</div>
            {(["inbox", "direct", "work", "channels", "agents"] as const).map((kind) => (
              <button key={kind} type="button" className={`shell-rail__entry${section.kind === kind ? " is-selected" : ""}`} data-section={kind} onClick={() => {
                setSection({ kind });
                close();
              }}>
                {t(`shell.nav.${kind}`)}
                {kind === "inbox" && total > 0 ? <span className="kit-badge shell-rail__count">{total}</span> : null}
              </button>
            ))}
            {lists.agents.map((agent) => (
              <button key={agent.id} type="button" className="shell-rail__agent" data-agent={agent.id} onClick={() => {
                setSection({ kind: "agent", agentId: agent.id });
                close();
              }}>
                {agent.name}
                {agent.is_default ? <span className="shell-rail__default">{t("shell.default")}</span> : null}
              </button>
            ))}
            <button type="button" className="shell-rail__entry" data-section="settings" onClick={() => setSettingsOpen(true)}>
              {t("shell.nav.settings")}
            </button>
            {host?.railFooter}
          </nav>
        )}
        {listCollapsed ? null : (
          <ListPane section={section} lists={lists} selected={selected} onInboxRow={openInboxRow} onSession={(session) => openSession(session)} brand={brand} />
        )}
        <main className="shell-main">{main}</main>
        {panelOpen && panelTarget ? (
          <SidePanel api={api} target={panelTarget} width={contextWidth} onWidth={setContextWidth} onClose={() => setPanelOpen(false)} hostTabs={host?.paneTabs} onTab={host?.onPane} agents={lists.agents} identity={identity} detailsTabs={host?.detailsTabs} onMembersChanged={reload} />
        ) : null}
      </div>
      {/* Administrative tabs stay hidden: the shell does not know yet whether this person
          administers the organisation, and a tab must never open for someone who does not. */}
      {settingsOpen ? <SettingsModal hostTabs={host?.settingsTabs} onClose={() => setSettingsOpen(false)} /> : null}
    </>
  );
}

/**
 * The signed-in user, read once per generation and again when the socket is refused:
 * each read lets the generation move on when it names someone else.
 */
function useCurrentUser(api: ApiClient, refused: boolean): string | null {
  const [userId, setUserId] = useState<string | null>(null);
  const begin = useRequestGuard();
  useEffect(() => {
    const current = begin();
    api.getMe().then(
      (me) => current() && setUserId(typeof me?.id === "string" ? me.id : null),
      () => undefined,
    );
  }, [api, refused, begin]);
  return userId;
}

function ListPane({ section, lists, selected, onInboxRow, onSession, brand }: {
  section: ShellSection;
  lists: ReturnType<typeof useShellLists>["lists"];
  selected: string | null;
  onInboxRow: (row: InboxRow) => void;
  onSession: (session: Session) => void;
  brand: string;
}) {
  const t = useTranslate();
  let rows: ReactNode;
  if (section.kind === "inbox") {
    rows = lists.inbox.length === 0 ? (
      <p className="shell-list__empty">{t("shell.inbox.zero")}</p>
    ) : (
      lists.inbox.map((row, index) => {
        const id = (row.action_id as string | undefined) ?? (row.session_id as string | undefined) ?? String(index);
        return (
          <button key={id} type="button" className={`shell-row${id === selected ? " is-selected" : ""}`} data-row={id} onClick={() => onInboxRow(row)}>
            <span className="shell-row__title">{(row.title as string | undefined) || (row.description as string | undefined) || t("shell.inbox.approvalNeeded")}</span>
            <span className="shell-row__snippet">{(row.snippet as string | undefined) ?? ""}</span>
            {row.unread_count ? <span className="kit-badge">{row.unread_count}</span> : null}
          </button>
        );
      })
    );
  } else {
    const sessions = section.kind === "agent" ? lists.sessions.filter((session) => session.agent_id === section.agentId) : lists.sessions;
    rows = sessions.length === 0 ? (
      <p className="shell-list__empty">{t("shell.empty.dms")}</p>
    ) : (
      sessions.map((session) => (
        <button key={session.id} type="button" className={`shell-row${session.id === selected ? " is-selected" : ""}`} data-row={session.id} onClick={() => onSession(session)}>
          <span className="shell-row__title">{session.title === "New Session" || !session.title ? t("shell.session.untitled") : session.title}</span>
          <span className="shell-row__snippet">{agentName(lists.agents, session.agent_id, brand)}</span>
        </button>
      ))
    );
  }
  return (
    <section className="shell-list" data-section={section.kind}>
      {rows}
    </section>
  );
}
