import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { apiClient } from "../api/apiClient";
import { Button, Dialog, Tabs } from "../kit";
import { isPlainObject } from "../kit/isPlainObject";
import { useTranslate } from "../i18n/useTranslate";
import { BackgroundTab } from "./BackgroundTab";
import { CalendarSettings } from "../connect/CalendarSettings";
import { SharedTeamCalendars } from "../teamCalendar/SharedTeamCalendars";
import { MailSettings } from "../mail/MailSettings";
import { ConnectedAppsTab } from "./ConnectedAppsTab";
import { CredentialsTab } from "./CredentialsTab";
import { DiagnosticsTab } from "./DiagnosticsTab";
import { LanguageTab } from "./LanguageTab";
import { ModelsTab } from "../models/ModelsTab";
import { PeopleTab } from "../people/PeopleTab";
import { PricesSection } from "../people/PricesSection";
import { UsageTab } from "../people/UsageTab";
import type { NotificationDevice } from "./notificationDevice";
import { NotificationsTab } from "./NotificationsTab";
import { ServicesTab } from "./ServicesTab";
import { errorText, SettingsContext, type AgentsStatus, type SettingsAgent, type SettingsData } from "./settingsContext";
import {
  hostTabKey,
  openingTab,
  readRememberedTab,
  rememberTab,
  visibleTabs,
  type BuiltInTab,
  type OpeningRequest,
} from "./settingsTabs";
import { VoiceTab } from "./VoiceTab";
import { FailureBoundary } from "../kit/FailureBoundary";
import {
  clearPendingSettingsTab,
  clearPendingSettingsTarget,
  peekPendingSettingsTab,
  peekPendingSettingsTarget,
  peekPendingSystem,
} from "../connect/handOver";

/** A tab a host on this computer adds ({id, label, render}); the dialog shows it first. */
export interface SettingsHostTab {
  id: string;
  label: string;
  render: () => ReactNode;
}

/** Tabs whose bodies other screens build: each fills its slot with the dialog's data. */
export type SettingsSlots = Partial<Record<BuiltInTab, (data: SettingsData) => ReactNode>>;

export interface SettingsModalProps {
  onClose: () => void;
  onOpenTeam?: (teamId: string, view?: "members" | "invites") => void;
  onCreateTeam?: () => void;
  hostTabs?: readonly SettingsHostTab[];
  /** The signed-in user's role is "admin" (the shell's cached user). */
  isAdmin?: boolean;
  /** Hand-over values asking for a tab; `onOpened` clears the pending tab once used. */
  request?: Omit<OpeningRequest, "remembered">;
  onOpened?: () => void;
  slots?: SettingsSlots;
  /** This device's notification store and tones; without one the tab says nothing can be set here. */
  notifications?: NotificationDevice;
}

// Loaded with its tab: the QR code's library stays out of the dialog's first paint.
const WhatsAppSettings = lazy(() => import("../whatsapp/WhatsAppSettings").then((module) => ({ default: module.WhatsAppSettings })));

/** Tabs of other screens that take the dialog's data. */
const DATA_TABS: SettingsSlots = {
  whatsapp: (data) => (
    <Suspense fallback={<p role="status" className="settings-loading">…</p>}>
      <WhatsAppSettings agents={data.agents} />
    </Suspense>
  ),
  email: (data) => <MailSettings agents={data.agents} reportError={data.reportError} />,
  calendar: (data) => <CalendarSettings agents={data.agents} reportError={data.reportError} sharedTeamCalendars={<SharedTeamCalendars />} />,
};

const OWN_TABS: Partial<Record<BuiltInTab, () => ReactNode>> = {
  language: () => <LanguageTab />,
  voice: () => <VoiceTab />,
  diagnostics: () => <DiagnosticsTab />,
  credentials: () => <CredentialsTab />,
  services: () => <ServicesTab />,
  background: () => <BackgroundTab />,
  models: () => <ModelsTab prices={<PricesSection />} />,
  usage: () => <UsageTab />,
  people: () => <PeopleTab />,
  connected: () => <ConnectedAppsTab />,
};

function list(answer: unknown, member: string): Record<string, unknown>[] {
  const value = isPlainObject(answer) ? answer[member] : answer;
  return Array.isArray(value) ? value.filter(isPlainObject) : [];
}

function enabled(answer: unknown): boolean {
  return isPlainObject(answer) && answer.enabled === true;
}

/** The settings dialog: host tabs first, then the platform's own, with one error bar. */
export function SettingsModal({
  onClose,
  onOpenTeam,
  onCreateTeam,
  hostTabs = [],
  isAdmin = false,
  request = {},
  onOpened,
  slots = {},
  notifications,
}: SettingsModalProps) {
  const translate = useTranslate();
  const open = useRef(true);
  const isOpen = useCallback(() => open.current, []);
  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);

  const [whatsappEnabled, setWhatsappEnabled] = useState(false);
  const [usageEnabled, setUsageEnabled] = useState(false);
  // Whether each look-up has answered: until then its tab counts as there.
  const [asked, setAsked] = useState({ whatsapp: false, usage: false });
  const hostTabIds = useMemo(() => hostTabs.map((tab) => tab.id), [hostTabs]);
  const audience = { hostTabIds, isAdmin, whatsappEnabled, usageEnabled };
  const tabs = visibleTabs(audience);

  const [active, setActive] = useState(() =>
    openingTab(
      {
        targetTab: request.targetTab ?? peekPendingSettingsTarget()?.tab,
        pendingSystem: request.pendingSystem ?? peekPendingSystem(),
        pendingTab: request.pendingTab ?? peekPendingSettingsTab(),
        remembered: readRememberedTab(),
      },
      audience,
    ),
  );
  useEffect(() => {
    clearPendingSettingsTab();
    onOpened?.();
    // A reconnect the dialog was opened for no longer waits once it closes.
    return () => clearPendingSettingsTarget();
    // Only at opening: later requests come with a new dialog.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  const choose = setActive;
  // Whatever shows a tab (a click, a request, the fallback below) is what the next
  // opening remembers.
  useEffect(() => rememberTab(active), [active]);
  // A tab that turned out not to be offered (WhatsApp or usage off) gives way to the
  // default opening tab.
  const gone = (active === "whatsapp" && asked.whatsapp && !whatsappEnabled) || (active === "usage" && asked.usage && !usageEnabled);
  useEffect(() => {
    if (gone) setActive(openingTab({}, audience));
    // The audience is read as it is when the tab goes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [gone]);

  const [error, setError] = useState<string | null>(null);
  const reportError = useCallback((message: string) => {
    if (open.current) setError(message);
  }, []);

  const [loaded, setLoaded] = useState(false);
  const [settings, setSettings] = useState<Record<string, unknown>>({});
  const [providers, setProviders] = useState<SettingsData["providers"]>([]);
  const [credentials, setCredentials] = useState<Record<string, unknown>[]>([]);
  const [voices, setVoices] = useState<Record<string, unknown> | null>(null);
  const [agents, setAgents] = useState<SettingsAgent[]>([]);
  const [agentsStatus, setAgentsStatus] = useState<AgentsStatus>("loading");

  const reloadCredentials = useCallback(async () => {
    const answer = await apiClient.listCredentials();
    if (open.current) setCredentials(list(answer, "credentials"));
  }, []);
  const loadAgents = useCallback(async () => {
    setAgentsStatus("loading");
    try {
      const answer = await apiClient.listAgents();
      if (!open.current) return;
      setAgents(
        list(answer, "agents").map((agent) => ({ ...agent, id: String(agent.id ?? ""), name: String(agent.name ?? agent.id ?? "") })),
      );
      setAgentsStatus("ready");
    } catch {
      if (open.current) setAgentsStatus("failed");
    }
  }, []);

  useEffect(() => {
    const quietly = async (work: () => Promise<void>) => {
      try {
        await work();
      } catch (failure) {
        reportError(errorText(failure));
      }
    };
    void Promise.allSettled([
      quietly(reloadCredentials),
      quietly(async () => {
        const answer = await apiClient.listProviders();
        if (open.current) setProviders(Array.isArray(answer?.providers) ? answer.providers : []);
      }),
      quietly(async () => {
        const answer = await apiClient.getSettings();
        if (open.current) setSettings(isPlainObject(answer) ? answer : {});
      }),
      (async () => {
        try {
          const answer = await apiClient.getTTSVoices();
          if (open.current) setVoices(isPlainObject(answer) ? answer : null);
        } catch {
          if (open.current) setVoices(null);
        }
      })(),
      loadAgents(),
    ]).then(() => {
      if (open.current) setLoaded(true);
    });
    // A failed look-up hides its tab.
    const answered = (which: "whatsapp" | "usage") => open.current && setAsked((current) => ({ ...current, [which]: true }));
    apiClient
      .getMyUsage()
      .then(
        (answer) => open.current && setUsageEnabled(enabled(answer)),
        () => undefined,
      )
      .finally(() => answered("usage"));
    apiClient.whatsapp
      .availability()
      .then(
        (answer) => open.current && setWhatsappEnabled(enabled(answer)),
        () => undefined,
      )
      .finally(() => answered("whatsapp"));
  }, [reloadCredentials, loadAgents, reportError]);

  const updateSettings = useCallback(async (changes: Record<string, unknown>) => {
    await apiClient.updateSettings(changes);
    if (open.current) setSettings((current) => ({ ...current, ...changes }));
  }, []);

  const data: SettingsData = {
    isAdmin,
    settings,
    updateSettings,
    providers,
    credentials,
    reloadCredentials,
    voices,
    agents,
    agentsStatus,
    retryAgents: () => void loadAgents(),
    reportError,
    onOpenTeam,
    onCreateTeam,
    isOpen,
  };

  const shown = tabs.includes(active) ? active : (tabs[0] ?? "models");
  const hostTab = hostTabs.find((tab) => hostTabKey(tab.id) === shown);
  const label = (tab: string) => hostTabs.find((host) => hostTabKey(host.id) === tab)?.label ?? translate(`settings.tab.${tab}`);
  let body: ReactNode;
  if (hostTab) body = hostTab.render();
  else if (!loaded) body = <p role="status" className="settings-loading">…</p>;
  else if (shown === "notifications")
    body = notifications ? <NotificationsTab device={notifications} /> : <p className="settings-hint">{translate("settings.notif.desc")}</p>;
  else body = (slots[shown as BuiltInTab] ?? DATA_TABS[shown as BuiltInTab])?.(data) ?? OWN_TABS[shown as BuiltInTab]?.() ?? null;

  return (
    <Dialog
      title={translate("settings.title")}
      closeLabel={translate("common.close")}
      onClose={onClose}
      size="large"
      className="settings-modal"
      bodyClassName="settings-modal__frame"
    >
      <Tabs
        kind="nav"
        orientation="vertical"
        label={translate("settings.navLabel")}
        tabs={tabs.map((tab) => ({ id: tab, label: label(tab) }))}
        active={shown}
        onChange={choose}
        className="settings-modal__nav"
        tabClassName="settings-modal__tab"
      />
      <div className="settings-modal__content">
        {error !== null && (
          <div role="alert" className="settings-modal__error">
            <span className="settings-modal__error-text">{error}</span>
            <Button variant="quiet" size="small" onClick={() => setError(null)}>
              {translate("settings.dismiss")}
            </Button>
          </div>
        )}
        <SettingsContext.Provider value={data}>
          {/* A tab that fails to draw fails alone; the dialog and its other tabs stay. */}
          <FailureBoundary key={shown} resetKey={shown}>
            {body}
          </FailureBoundary>
        </SettingsContext.Provider>
      </div>
    </Dialog>
  );
}
