import { useCallback, useMemo, useState, type ReactNode } from "react";
import { isPlainObject } from "../../client/kit/isPlainObject";
import { edgeCall, edgeSession, folderPick } from "../desktopCommands";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { translateDesktop } from "../i18n/translateDesktop";
import { useCanvas, type PaneMessage, type PaneTab } from "../canvas/useCanvas";
import { computerSettingsTab } from "../computer/computerSettingsTab";
import { useVoiceEnrolment } from "../computer/useVoiceEnrolment";
import { VoiceEnrolmentBanner } from "../computer/VoiceEnrolmentBanner";
import type { DesktopStatus } from "../status/desktopStatusContext";
import type { RestartCoordinator } from "../status/restartCoordinatorContext";
import { ComputerDetails } from "./ComputerDetails";
import { ComputerPanel, statusTerminals } from "./ComputerPanel";
import { ConversationStrip } from "./ConversationStrip";
import type { OpenTarget, ShellView } from "./conversations";
import { heldNote, type HeldNote } from "./heldNote";
import { useFolderSessions, useHostChannel, useNativeApprovals, useSessionFollower } from "./hostHooks";
import type { AnswerChoice, AnswerResult, NativeApprovalItem } from "./nativeApprovals";
import { runNewFolderFlow } from "./newFolderFlow";
import type { HostFacts } from "./stripModel";

/** What the host tells the shell: open a conversation, or open, close or toggle a pane tab. */
export type HostMessage = { kind: "open"; target: OpenTarget } | PaneMessage;

export interface DetailsTab {
  key: string;
  label: string;
  render: () => ReactNode;
}

export interface SettingsTab {
  id: string;
  label: string;
  render: () => ReactNode;
}

/** The desktop's extensions of the web shell; the shell treats every member as optional. */
export interface DesktopShellHost {
  landing: OpenTarget | undefined;
  subscribe: (listener: (message: HostMessage) => void) => () => void;
  onShown: (view: ShellView) => void;
  conversationStrip: (view: ShellView) => ReactNode;
  heldElsewhere: (view: ShellView) => HeldNote | null;
  railFooter: ReactNode;
  onNewFolder: (agentId?: string) => void;
  approvals: { items: NativeApprovalItem[]; answer: (id: string, choice: AnswerChoice) => Promise<AnswerResult> };
  paneTabs: PaneTab[];
  onPane: (key: string | null) => void;
  detailsTabs: (view: ShellView) => DetailsTab[];
  settingsTabs: SettingsTab[];
}

/** One key per conversation, so each gets a strip and a details tab of its own. */
export function viewInstanceKey(view: ShellView): string {
  if (view.kind === "dm") return `dm:${view.sessionId}`;
  if (view.kind === "unified") return `unified:${view.agentId}`;
  return view.kind;
}

const newFolderCommands = {
  edgeSession,
  edgeCall,
  folderPick: () => folderPick(null),
};

export function useShellHost(
  { connected, status: polledStatus }: DesktopStatus,
  { restarts, ready }: { restarts: RestartCoordinator; ready: boolean },
): DesktopShellHost {
  const t = useDesktopTranslate();
  // The status is read again every few seconds; only a changed one rebuilds what shows it.
  const statusText = JSON.stringify(polledStatus);
  const status = useMemo(() => polledStatus, [statusText]);
  const channel = useHostChannel<HostMessage>();
  const openTarget = useCallback((target: OpenTarget) => channel.emit({ kind: "open", target }), [channel]);
  const follower = useSessionFollower(openTarget, ready);
  const canvas = useCanvas(channel.emit, status);
  const approvals = useNativeApprovals();
  const enrolment = useVoiceEnrolment();
  const folderSessions = useFolderSessions(connected);
  const [notice, setNotice] = useState<string | null>(null);

  const foldersText = JSON.stringify(isPlainObject(status) && Array.isArray(status.folders) ? status.folders : []);
  const edgeSessionText = JSON.stringify(follower.edgeSession);
  const facts = useMemo<HostFacts>(
    () => ({ folders: JSON.parse(foldersText) as unknown[], folderSessions, edgeSession: JSON.parse(edgeSessionText) }),
    [foldersText, folderSessions, edgeSessionText],
  );
  const terminals = statusTerminals(status);
  const terminalsText = JSON.stringify(terminals.map((terminal) => [terminal.pid, terminal.sessionId, terminal.cwd]));
  const stableTerminals = useMemo(() => terminals, [terminalsText]);

  const onNewFolder = useCallback((agentId?: string) => {
    setNotice(null);
    // Without an agent there is nothing to follow first: the chooser opens at once.
    const flow =
      agentId === undefined
        ? runNewFolderFlow("", { ...newFolderCommands, edgeSession: async () => ({ agent_id: "" }) }, translateDesktop)
        : runNewFolderFlow(agentId, newFolderCommands, translateDesktop);
    void flow.then(setNotice);
  }, []);

  const dismiss = useCallback(() => setNotice(null), []);
  const railFooter = useMemo(
    () => (
      <>
        <VoiceEnrolmentBanner enrolments={enrolment} />
        <ComputerPanel connected={connected} status={status} voiceTo={follower.voiceTo} notice={notice} dismiss={dismiss} />
      </>
    ),
    [enrolment, connected, status, follower.voiceTo, notice, dismiss],
  );

  const settingsTabs = useMemo<SettingsTab[]>(
    () => [computerSettingsTab(t("desktop.computer.title"), restarts, enrolment)],
    [t, enrolment, restarts],
  );

  const { landing, onShown } = follower;
  const { tab: canvasTab, onPane } = canvas;
  // Rebuilt only when one of its inputs changes: the shell reports the shown view again
  // whenever it is handed a new host.
  return useMemo<DesktopShellHost>(
    () => ({
      landing,
      subscribe: channel.subscribe,
      onShown,
      conversationStrip: (view) => <ConversationStrip key={viewInstanceKey(view)} view={view} facts={facts} />,
      heldElsewhere: (view) => heldNote(view, stableTerminals, t),
      railFooter,
      onNewFolder,
      approvals,
      paneTabs: [canvasTab],
      onPane,
      detailsTabs: (view) => [
        {
          key: "computer",
          label: t("desktop.computer.title"),
          render: () => <ComputerDetails key={viewInstanceKey(view)} view={view} facts={facts} status={status} />,
        },
      ],
      settingsTabs,
    }),
    [landing, channel, onShown, facts, stableTerminals, t, railFooter, onNewFolder, approvals, canvasTab, onPane, status, settingsTabs],
  );
}
