import type { AgentDialogRequest } from "../agents/AgentDialogs";
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { ApiClient } from "../api/apiClient";
import { storedApiKey } from "../api/currentAgent";
import type { TerminalScope } from "../api/operations/speech";
import { useSignInGeneration } from "../api/useSignInGeneration";
import { LanguageProvider } from "../i18n/LanguageProvider";
import { useLanguageSetting } from "../i18n/useLanguageSetting";
import { useTranslate } from "../i18n/useTranslate";
import { useRequestGuard } from "../kit/useRequestGuard";
import { deviceNotifications } from "../panel/deviceNotifications";
import { SidePanel } from "../panel/SidePanel";
import { hostTabKey } from "../panel/panelTabs";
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
import { ChannelEditor } from "../workflows/ChannelEditor";
import { StudioView } from "../workflows/StudioView";
import { useAppBadge } from "./appBadge";
import { ShellComposer, ShellDraftsContext } from "./ShellComposer";
import type { HostApprovalItem, ShellHost } from "./shellHost";
import { hostBarItems } from "./hostApprovalItems";
import { identityOf, panelTargetOf, renderTarget, selectedIdOf, terminalScopeOf, type ComposerSlotProps, type TargetContext } from "./shellTargets";
import "./targetViews";
import { readCollapsed, readContextWidth, writeCollapsed, writeContextWidth } from "./storedLayout";
import { TEAMS_CHANGED, unreadTotal, useChannelThreads, useShellLists, type InboxRow } from "./useShellLists";
import { useShellHistory } from "./useShellHistory";
import { ShellRail } from "./ShellRail";
import { ShellListPane } from "./ShellListPane";
import type { ShellSection } from "./shellSections";
import { agentName, railOutcome, sessionTitle, teamAgentsOf, unifiedTarget } from "./shellNavigation";
import { useShellActions, type SettingsRequest } from "./useShellActions";
import { useWideLayout } from "./useWideLayout";
import { paneAfter, type PaneState } from "./paneState";
import type { ShellTarget } from "./shellTargets";
import { Button, IconBack, IconButton, IconHideSidebar, IconMenu, IconShowSidebar, ItemButton } from "../kit";
import { MissionView, WorkingStrip, type LiveTarget } from "../live/MissionView";
import { useActivityModel } from "../live/useActivityModel";
import { useOrgChart } from "../live/useOrgChart";
import { ChannelDialog } from "../teams/ChannelDialog";
import { TeamAgentList } from "../teams/TeamAgentList";
import { useTeamDialogs } from "../teams/useTeamDialogs";
import "../teams/teamTargetViews";
import "../teamCalendar/teamCalendarTarget";
import { defaultAgentId } from "./shellRows";
import { isCookieAuthActive } from "../api/authSession";

// The settings dialog and the agent dialogs load when first opened, outside the shell's first paint.
const SettingsModal = lazy(() => import("../settings/SettingsModal").then((module) => ({ default: module.SettingsModal })));
const AgentDialogs = lazy(() => import("../agents/AgentDialogs").then((module) => ({ default: module.AgentDialogs })));

export type { ShellSection } from "./shellSections";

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

function ShellFrame({ api, host, services, composer, approvals }: WebShellProps & { approvals: ApprovalStore }) {
  const t = useTranslate();
  // The stored key, else the cookie session: the banner follows a socket that is really there.
  const realtime = useRealtime(storedApiKey() ?? "", { cookieSession: isCookieAuthActive() });
  const history = useShellHistory();
  const { target, close, back } = history;
  const [section, setSection] = useState<ShellSection>({ kind: "inbox" });
  const [pane, setPane] = useState<PaneState>({ open: false, tab: null });
  const shownTab = useRef<string | null>(null);
  const [paneSeq, setPaneSeq] = useState(0);
  const [settings, setSettings] = useState<SettingsRequest | null>(null);
  const [channelEditor, setChannelEditor] = useState<string | null>(null);
  const [agentDialog, setAgentDialog] = useState<AgentDialogRequest | null>(null);
  const [teamChannelDialog, setTeamChannelDialog] = useState<{ teamId: string; channelId?: string } | null>(null);
  const [terminalOpen, setTerminalOpen] = useState(false);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [contextWidth, setContextWidth] = useState(readContextWidth);
  const [railCollapsed, setRailCollapsed] = useState(() => readCollapsed("rail"));
  const [listCollapsed, setListCollapsed] = useState(() => readCollapsed("list"));
  const wide = useWideLayout();
  const openSessionId = target?.kind === "dm" ? target.sessionId : target?.kind === "channel" ? target.threadId : null;
  const { lists, reload, answerInvitation, refreshInbox, keepApart } = useShellLists(api, realtime, openSessionId, approvals);
  const channelId = section.kind === "channel" || section.kind === "team_channel" ? section.channelId : null;
  const { threads, reload: reloadThreads } = useChannelThreads(api, channelId, section.kind === "team_channel" ? section.teamId : null);
  const { id: me, admin, email } = useCurrentUser(api, realtime.refused);
  // The welcome's "Write to …" opens the team agent through the rail's own choice, made below.
  const chooseTeamAgent = useRef<(teamId: string, agentId: string) => void>(() => undefined);
  const teamDialogs = useTeamDialogs({ me, email, isAdmin: admin, onWriteToAgent: (teamId, agentId) => chooseTeamAgent.current(teamId, agentId) });
  const teamNamed = (teamId: string) => ({ id: teamId, name: lists.teams.find((team) => team.id === teamId)?.name ?? "" });
  const activity = useActivityModel(realtime);
  const orgChart = useOrgChart(api, section.kind === "work");
  const brand = t("common.brand");

  useEffect(() => writeContextWidth(contextWidth), [contextWidth]);
  useEffect(() => writeCollapsed("rail", railCollapsed), [railCollapsed]);
  useEffect(() => writeCollapsed("list", listCollapsed), [listCollapsed]);

  const total = unreadTotal(lists.inbox);
  useAppBadge(total);

  const identity = useMemo(() => identityOf(target), [target]);
  const identityKey = JSON.stringify(identity);
  useEffect(() => {
    host?.onShown?.(identity);
    // The identity's text stands for it: report only real changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [identityKey, host]);

  // A new target starts without a terminal; the panel follows the conversation it belongs to.
  useEffect(() => setTerminalOpen(false), [selectedIdOf(target)]);

  /** Opening anything closes the narrow screen's drawer. */
  const openTarget = useCallback(
    (next: ShellTarget) => {
      history.open(next);
      setDrawerOpen(false);
    },
    [history.open],
  );

  const actions = useShellActions({
    api,
    host,
    lists,
    target,
    reload,
    reloadThreads,
    openTarget,
    back,
    openSettings: setSettings,
    answerInvitation,
    keepApart,
    openTeamAgent: (teamId, agentId, tab) => teamDialogs.openAgent(teamNamed(teamId), agentId, tab),
    t,
  });
  const { openSessionById } = actions;

  const chooseSection = useCallback(
    (chosen: ShellSection) => {
      const team = chosen.kind === "team_agent" ? lists.teams.find((candidate) => candidate.id === chosen.teamId) : undefined;
      const outcome = railOutcome(section, chosen, { unified: lists.unified === true, agents: lists.agents, teamName: team?.name ?? null, teamAgents: teamAgentsOf(team), brand, t });
      setSection(outcome.section);
      if (outcome.target) openTarget(outcome.target);
      else close();
      setDrawerOpen(false);
    },
    [section, lists.unified, lists.agents, lists.teams, brand, t, openTarget, close],
  );
  chooseTeamAgent.current = (teamId, agentId) => chooseSection({ kind: "team_agent", teamId, agentId });

  const openLive = useCallback(
    (work: LiveTarget) => {
      const title = work.title ?? t("shell.fallback.conversation");
      if (work.kind === "work") openTarget({ kind: "work", sessionId: work.session_id, title });
      else if (work.kind === "thread" && work.channel_id) openTarget({ kind: "channel", channelId: work.channel_id, threadId: work.session_id, title });
      else void openSessionById(work.session_id);
    },
    [openTarget, openSessionById, t],
  );

  const openUnified = useCallback((agentId: string) => openTarget(unifiedTarget(agentId, lists.agents, brand, t)), [openTarget, lists.agents, brand, t]);

  // What the host asks for: an agent (its unified conversation when offered, else its
  // section) or a session. Kept in a ref so the subscription itself never has to change.
  const openHostTarget = useRef<(wanted: { agentId: string } | { sessionId: string }) => void>(() => undefined);
  openHostTarget.current = (wanted) => {
    if ("sessionId" in wanted) {
      void openSessionById(wanted.sessionId);
      return;
    }
    // An agent that names none means its default one; with no agent at all nothing opens.
    const agentId = wanted.agentId || defaultAgentId(lists.agents);
    if (!agentId) return;
    if (lists.unified) openUnified(agentId);
    else {
      setSection({ kind: "agent", agentId });
      close();
    }
  };

  useEffect(() => {
    if (!host?.subscribe) return;
    return host.subscribe((event) => {
      if (event.kind === "open") openHostTarget.current(event.target);
      else if (event.kind === "pane") {
        setPane((current) => paneAfter(current, shownTab.current, event));
        // A repeated request for the same tab must still bring it to the front.
        setPaneSeq((seq) => seq + 1);
      }
    });
  }, [host]);

  // The host's landing, once: after the first load, when it is known whether unified conversations are offered.
  const landed = useRef(false);
  useEffect(() => {
    if (landed.current || !lists.loaded || lists.unified === null) return;
    landed.current = true;
    if (host?.landing) openHostTarget.current(host.landing);
  }, [lists.loaded, lists.unified, host]);

  const terminalScope = terminalScopeOf(target);
  const terminalPath = services?.terminal?.terminalWsUrl;
  const terminal: ReactNode =
    terminalOpen && terminalScope && terminalPath ? (
      <TerminalDrawer scope={terminalScope as TerminalScope} socketPath={terminalPath} onClose={() => setTerminalOpen(false)} />
    ) : null;

  const toggleDetails = useCallback(
    () =>
      setPane((current) =>
        // The details of a conversation replace a host tab; shown already, they close the pane.
        current.open && current.tab === null ? { open: false, tab: null } : { open: true, tab: null },
      ),
    [],
  );
  // What every target's view is given; the views of the conversation kinds live in the registry.
  const context: TargetContext = {
    close,
    back,
    toggleDetails,
    toggleTerminal: terminalScope && terminalPath ? () => setTerminalOpen((shown) => !shown) : null,
    terminal,
    api,
    agents: lists.agents,
    services,
    composer: composer ?? ((slot) => <ShellComposer {...slot} />),
    approvals: lists.inbox.filter((row): row is InboxRow & ApprovalInboxItem => typeof row.action_id === "string"),
    realtime,
    reload: () => void reload(),
    openSession: (sessionId) => void openSessionById(sessionId),
    openTarget,
    host,
    rename: target?.kind === "dm" || target?.kind === "channel" ? () => void actions.rename() : undefined,
    remove: target?.kind === "dm" ? () => void actions.remove() : undefined,
    openAgentSettings: (agentId) => setAgentDialog({ kind: "editor", agentId }),
    openSettings: (tab) => setSettings(tab ? { targetTab: tab } : {}),
    onSent: () => void reload(),
  };

  let main: ReactNode;
  if (!target) {
    main =
      section.kind === "studio" ? (
        <StudioView studioKey={section.key} />
      ) : section.kind === "work" ? (
        <MissionView
          store={activity.store}
          chart={orgChart}
          agents={lists.agents}
          channels={lists.channels}
          onOpen={openLive}
          above={
            host?.approvals?.items.length ? (
              <InlineApprovalBar scope={approvalScope("work", "")} items={[]} hostItems={hostBarItems(host, null)} service={services?.approvals} realtimeConnected={realtime.connected} />
            ) : null
          }
        />
      ) : (
        <p className="shell-main__empty">{t("shell.selectConversation")}</p>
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
      <div className="shell-target shell-target--placeholder" data-kind={target.kind} data-target-id={selectedIdOf(target) ?? ""}>
        <header className="shell-conversation__header">
          <IconButton icon={IconBack} onClick={back} label={t("common.back")} />
          <h2 className="shell-conversation__title">{target.title}</h2>
          {target.subtitle ? <p className="shell-conversation__subtitle">{target.subtitle}</p> : null}
        </header>
      </div>
    );
  }

  const panelTarget = panelTargetOf(target);
  const selected = selectedIdOf(target);
  // An agent's unified conversation fills the frame outside the direct section (a team
  // agent's within its own section keeps the list).
  const listHidden =
    target?.kind === "unified" &&
    section.kind !== "direct" &&
    !(target.teamId && section.kind === "team_agent" && section.teamId === target.teamId && section.agentId === target.agentId);

  const rail = (
    <ShellRail
      section={section}
      agents={lists.agents}
      channels={lists.channels}
      teams={lists.teams}
      working={activity.working}
      unreadTotal={total}
      onSection={chooseSection}
      onSettings={() => setSettings({})}
      onTeamSettings={(teamId) => teamDialogs.openTeam(teamId)}
      onNewTeam={() => teamDialogs.createTeam()}
      footer={host?.railFooter}
    />
  );
  const sectionTeam = section.kind === "team_agent" ? lists.teams.find((team) => team.id === section.teamId) : undefined;
  const teamAgentList =
    section.kind === "team_agent" ? (
      <TeamAgentList
        api={api}
        teamId={section.teamId}
        agentId={section.agentId}
        agentName={sectionTeam?.agents.find((agent) => agent.id === section.agentId)?.name ?? t("shell.fallback.teamAgent")}
        teamName={sectionTeam?.name ?? null}
        me={me}
        selected={selected}
        onOpen={openTarget}
        onSettings={() => teamDialogs.openAgent(teamNamed(section.teamId), section.agentId)}
        onWhatsApp={() => teamDialogs.openTeammateWhatsApp(section.teamId, section.agentId, sectionTeam?.agents.find((agent) => agent.id === section.agentId)?.name ?? t("shell.fallback.teamAgent"))}
      />
    ) : null;
  const listPane = (
    <ShellListPane
      section={section}
      lists={lists}
      threads={threads}
      selected={selected}
      hostApprovals={host?.approvals}
      workAbove={wide ? undefined : <WorkingStrip store={activity.store} agents={lists.agents} />}
      teamAgentList={teamAgentList}
      onTeamChannelDialog={(teamId, channelId) => setTeamChannelDialog({ teamId, channelId })}
      newFolder={host?.onNewFolder}
      onInboxRow={actions.openInboxRow}
      onHostApproval={(item: HostApprovalItem) => (item.sessionId ? void openSessionById(item.sessionId) : chooseSection({ kind: "work" }))}
      onSession={(session) => void openSessionById(session.id)}
      onUnified={openUnified}
      onAgent={(agentId) => chooseSection({ kind: "agent", agentId })}
      onChannel={(id) => chooseSection({ kind: "channel", channelId: id })}
      onThread={(id, thread) => {
        if (section.kind === "team_channel") {
          openTarget({ kind: "team_thread", teamId: section.teamId, channelId: id, threadId: thread.id, title: sessionTitle(thread, t) });
          return;
        }
        openTarget({ kind: "channel", channelId: id, threadId: thread.id, title: sessionTitle(thread, t) });
        void api.markThreadRead(thread.id).then(reloadThreads, () => undefined);
      }}
      onTeamChannel={(teamId, id) => chooseSection({ kind: "team_channel", teamId, channelId: id })}
      onWork={(session) => openTarget({ kind: "work", sessionId: session.id, title: sessionTitle(session, t) })}
      onAgentDm={(row) => {
        const id = typeof row.session_id === "string" ? row.session_id : String(row.id ?? "");
        openTarget({ kind: "agent_dm", sessionId: id, agentA: String(row.agent_a ?? ""), agentB: String(row.agent_b ?? ""), title: String(row.title ?? t("shell.betweenAgents")) });
      }}
      onNewConversation={(choice) => void actions.newConversation(choice)}
      onEditChannel={(id) => setChannelEditor(id)}
      onNewAgent={() => setAgentDialog({ kind: "gallery" })}
      onEditAgent={(agentId) => setAgentDialog({ kind: "editor", agentId })}
      onNewThread={(id) => void (section.kind === "team_channel" ? actions.newTeamThread(section.teamId, id) : actions.newThread(id))}
      onInvitation={async (row, answer) => {
        const failure = await actions.answerInvitationRow(row, answer);
        if (failure === null && answer === "join" && typeof row.team_id === "string") {
          teamDialogs.welcome(row.team_id, typeof row.team_name === "string" ? row.team_name : "", typeof row.inviter_name === "string" ? row.inviter_name : "");
        }
        return failure;
      }}
      onRefreshInbox={refreshInbox}
      openActions={
        target?.kind === "dm" || target?.kind === "channel"
          ? { onRename: () => void actions.rename(), onDelete: target.kind === "dm" ? () => void actions.remove() : null }
          : null
      }
    />
  );
  // Without a conversation the pane can still show the host's own tabs (the canvas).
  const sidePanel =
    pane.open && (panelTarget || host?.paneTabs?.length) ? (
      <SidePanel
        api={api}
        target={panelTarget}
        agents={lists.agents}
        narrow={!wide}
        width={contextWidth}
        onWidth={setContextWidth}
        onClose={() => setPane({ open: false, tab: null })}
        onMembersChanged={() => void reload()}
        hostTabs={host?.paneTabs}
        detailsTabs={host?.detailsTabs}
        onTab={(key) => {
          shownTab.current = key;
          // The pane's tab follows what the panel shows, also when the person picked it there,
          // so the details toggle and the host's events judge by what is really in view.
          setPane((current) => (current.open && current.tab !== key ? { ...current, tab: key } : current));
          host?.onPane?.(key);
        }}
        tab={pane.tab ? hostTabKey(pane.tab) : null}
        tabSeq={paneSeq}
        identity={identity}
      />
    ) : null;

  const frameData = {
    "data-user": me ?? "",
    "data-lists-loaded": String(lists.loaded),
    "data-target": target ? `${target.kind}:${selected}` : "",
    "data-section": section.kind,
    "data-layout": wide ? "wide" : "narrow",
  };

  return (
    <>
      <ConnectionBanner connected={realtime.connected} refused={realtime.refused} setupFailed={realtime.setupFailed} onRetry={realtime.retryNow} />
      {wide ? (
        <div className="shell-frame" {...frameData}>
          <div className="shell-bar">
            <Button variant="quiet" size="small" icon={railCollapsed ? IconShowSidebar : IconHideSidebar} className="shell-bar__rail" onClick={() => setRailCollapsed((value) => !value)}>
              {railCollapsed ? t("shell.sidebar.show") : t("shell.sidebar.hide")}
            </Button>
            <Button variant="quiet" size="small" className="shell-bar__list" onClick={() => setListCollapsed((value) => !value)}>
              {listCollapsed ? t("shell.list.show") : t("shell.list.hide")}
            </Button>
          </div>
          {railCollapsed ? null : rail}
          {listCollapsed || listHidden ? null : listPane}
          <main className="shell-main">{main}</main>
          {sidePanel}
        </div>
      ) : (
        <div className="shell-frame shell-frame--narrow" {...frameData}>
          <div className="shell-bar">
            <Button variant="quiet" size="small" icon={IconMenu} className="shell-bar__menu" aria-expanded={drawerOpen} onClick={() => setDrawerOpen((shown) => !shown)}>
              {t("shell.menu")}
            </Button>
          </div>
          {drawerOpen ? <div className="shell-drawer">{rail}</div> : null}
          {target || section.kind === "studio" ? <main className="shell-main">{main}</main> : listPane}
          {sidePanel ? <div className="shell-panel-overlay">{sidePanel}</div> : null}
          <nav className="shell-tabs">
            {(["inbox", "channels", "direct", "agents"] as const).map((kind) => (
              <ItemButton
                key={kind}
                className={`shell-tabs__tab${section.kind === kind ? " is-selected" : ""}`}
                data-tab={kind}
                onClick={() => chooseSection({ kind })}
              >
                {t(`shell.nav.${kind}`)}
                {kind === "inbox" && total > 0 ? <span className="shell-tabs__dot" aria-hidden="true" /> : null}
              </ItemButton>
            ))}
          </nav>
        </div>
      )}
      {/* Administrative tabs show only once the current user reads as an administrator: until
          then (and for anyone else) a remembered administrative tab must never open. */}
      {channelEditor !== null ? (
        <ChannelEditor
          channelId={channelEditor}
          agents={lists.agents}
          onClose={() => setChannelEditor(null)}
          onSaved={(id) => {
            setChannelEditor(null);
            void reload();
            chooseSection({ kind: "channel", channelId: id });
          }}
          onArchived={() => {
            setChannelEditor(null);
            void reload();
            chooseSection({ kind: "channels" });
          }}
        />
      ) : null}
      {teamChannelDialog ? (
        <ChannelDialog
          api={api}
          teamId={teamChannelDialog.teamId}
          channelId={teamChannelDialog.channelId}
          agents={lists.teams.find((team) => team.id === teamChannelDialog.teamId)?.agents ?? []}
          onClose={() => setTeamChannelDialog(null)}
          onSaved={(channelId) => {
            setTeamChannelDialog(null);
            window.dispatchEvent(new Event(TEAMS_CHANGED));
            if (channelId) chooseSection({ kind: "team_channel", teamId: teamChannelDialog.teamId, channelId });
          }}
        />
      ) : null}
      {agentDialog ? (
        <Suspense fallback={null}>
          <AgentDialogs
            request={agentDialog}
            agents={lists.agents}
            onRequest={setAgentDialog}
            onAgentsChanged={() => void reload()}
            onWrite={(agentId) => chooseSection({ kind: "agent", agentId })}
          />
        </Suspense>
      ) : null}
      {settings ? (
        <Suspense fallback={null}>
          <SettingsModal
            hostTabs={host?.settingsTabs}
            isAdmin={admin}
            notifications={deviceNotifications}
            request={settings}
            onClose={() => setSettings(null)}
            onOpenTeam={teamDialogs.openTeam}
            onCreateTeam={teamDialogs.createTeam}
            slots={{ teams: teamDialogs.teamsTab }}
          />
        </Suspense>
      ) : null}
      {teamDialogs.element}
    </>
  );
}

/**
 * The signed-in user, read once per generation and again when the socket is refused:
 * each read lets the generation move on when it names someone else.
 */
function useCurrentUser(api: ApiClient, refused: boolean): { id: string | null; admin: boolean; email: string } {
  const [user, setUser] = useState<{ id: string | null; admin: boolean; email: string }>({ id: null, admin: false, email: "" });
  const begin = useRequestGuard();
  useEffect(() => {
    const current = begin();
    api.getMe().then(
      (me) => current() && setUser({ id: typeof me?.id === "string" ? me.id : null, admin: me?.role === "admin", email: typeof me?.email === "string" ? me.email : "" }),
      () => undefined,
    );
  }, [api, refused, begin]);
  return user;
}
