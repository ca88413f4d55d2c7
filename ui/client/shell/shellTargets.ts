// What the main pane can show. Each kind is one entry of the registry: its selected
// row id, the conversation identity it reports to the host, the side panel it offers
// and how it draws. A screen that adds a kind registers one entry and touches nothing else.
import type { ReactNode } from "react";
import type { ApiClient } from "../api/apiClient";
import type { Agent } from "../api/types";
import type { ApprovalInboxItem } from "../approvals/types";
import type { MentionCandidate } from "../composer/mentions";
import type { QueuedChip, QueueWhen, Restored, StopMode } from "../conversation/types";
import type { DraftReply } from "../composer/DraftStore";
import type { DraftScope } from "../kit/draftKey";
import type { PanelTarget } from "../panel/panelTabs";
import type { RealtimeConnection } from "../realtime/useRealtime";
import type { ServicesMap } from "../services/servicesMap";
import type { ShellHost } from "./shellHost";

export interface MessageFocus {
  messageId: number;
  sessionId: string | null;
  seq: number;
}

interface Titled {
  title: string;
  subtitle?: string;
}

export type ShellTarget = Titled &
  (
    | { kind: "unified"; agentId: string; teamId?: string; focus?: MessageFocus }
    | { kind: "dm"; sessionId: string; agentId: string | null; metadata?: Record<string, unknown>; focus?: MessageFocus }
    | { kind: "channel"; channelId: string; threadId: string }
    | { kind: "agent_dm"; sessionId: string; agentA: string; agentB: string }
    | { kind: "work"; sessionId: string }
    | { kind: "approval"; actionId: string }
    | { kind: "team_session"; teamId: string; agentId: string; sessionId: string; counterpartName: string }
    | { kind: "team_thread"; teamId: string; channelId: string; threadId: string }
    | { kind: "agent_wide"; teamId: string; agentId: string }
    | { kind: "team_calendar_request"; requestId: string }
  );

export type ShellTargetKind = ShellTarget["kind"];
export type TargetOf<K extends ShellTargetKind> = Extract<ShellTarget, { kind: K }>;

/** The identity of the shown conversation, as the host hears of it. */
export type ShownIdentity =
  | { kind: "none" }
  | { kind: "unified"; agentId: string }
  | { kind: "dm"; sessionId: string; agentId: string | null; marked: boolean | null }
  | { kind: "channel"; id: string }
  | { kind: "agent_dm"; id: string }
  | { kind: "work"; id: string };

/** A message waiting for the running turn, and what the person may do with it. */
export interface ComposerQueue {
  chip: QueuedChip | null;
  add: (text: string, when: QueueWhen) => void;
  update: (patch: Partial<Pick<QueuedChip, "text" | "when">>) => void;
  cancel: () => void;
}

/**
 * What the shell hands a conversation's composer: where its draft lives and how to send.
 * Each conversation fills in only what its kind offers; what is left out is not shown.
 */
export interface ComposerSlotProps {
  conversationId: string;
  draft: DraftScope;
  /** Resolves false when nothing left; the composer then keeps the text and files. `reply` is the draft's reply target. */
  send: (text: string, files?: readonly File[], reply?: DraftReply | null) => Promise<boolean>;
  canWrite: boolean;
  busy: boolean;
  stop?: (mode: StopMode) => void;
  queue?: ComposerQueue;
  mentionables?: readonly MentionCandidate[];
  attachmentsEnabled?: boolean;
  /** A dictation's allowance refusal, for the conversation's line under the composer (null once cleared). */
  onDictationRefusal?: (message: string | null) => void;
  /** What the conversation gave back after a send or a queued message that did not go. */
  restored?: Restored | null;
  /** Inside the desktop window: the drafts' note says they stay in this window. */
  desktop?: boolean;
}

/** What a target's view is given by the shell. */
export interface TargetContext {
  close: () => void;
  back: () => void;
  toggleDetails: () => void;
  toggleTerminal: (() => void) | null;
  /** The terminal drawer of the target's workspace while it is open. */
  terminal: ReactNode;
  api: ApiClient;
  agents: readonly Agent[];
  services: ServicesMap | undefined;
  composer: (props: ComposerSlotProps) => ReactNode;
  /** The approvals among the inbox rows; each view keeps those of its conversation. */
  approvals: readonly ApprovalInboxItem[];
  realtime: RealtimeConnection;
  /** Reads the shell's lists again (after something that changes them). */
  reload: () => void;
  openSession: (sessionId: string) => void;
  /** Opens another target in the main pane (as a list row would). */
  openTarget?: (target: ShellTarget) => void;
  host: ShellHost | undefined;
  /** The open conversation's rename and delete, where its kind has them. */
  rename?: () => void;
  remove?: () => void;
  /** Opens the settings of an agent. */
  openAgentSettings?: (agentId: string) => void;
  /** Opens the settings dialog, on the given tab when there is one. */
  openSettings?: (tab?: string) => void;
  /** A message went: the shell hears of the activity and reads its lists again. */
  onSent?: () => void;
}

export interface TargetKindEntry<K extends ShellTargetKind> {
  /** The id list rows compare against to show themselves selected. */
  selectedId: (target: TargetOf<K>) => string;
  identity?: (target: TargetOf<K>) => ShownIdentity;
  panel?: (target: TargetOf<K>) => PanelTarget | null;
  /** The terminal's scope, for kinds that have a workspace. */
  terminal?: (target: TargetOf<K>) => { sessionId: string } | { channelId: string } | null;
  render?: (target: TargetOf<K>, context: TargetContext) => ReactNode;
}

type Registry = { [K in ShellTargetKind]: TargetKindEntry<K> };

const dmMarked = (metadata: Record<string, unknown> | undefined): boolean | null => {
  if (!metadata) return null;
  const policy = metadata.memory_policy;
  return (typeof policy === "string" && policy !== "normal") || metadata.off_record === true;
};

const registry: Registry = {
  unified: {
    selectedId: (t) => `unified:${t.agentId}`,
    identity: (t) => ({ kind: "unified", agentId: t.agentId }),
    panel: (t) => (t.teamId ? null : { kind: "unified", agentId: t.agentId }),
  },
  dm: {
    selectedId: (t) => t.sessionId,
    identity: (t) => ({ kind: "dm", sessionId: t.sessionId, agentId: t.agentId, marked: dmMarked(t.metadata) }),
    panel: (t) => ({ kind: "dm", sessionId: t.sessionId, agentId: t.agentId }),
    terminal: (t) => ({ sessionId: t.sessionId }),
  },
  channel: {
    selectedId: (t) => t.threadId,
    identity: (t) => ({ kind: "channel", id: t.threadId }),
    panel: (t) => ({ kind: "channel", channelId: t.channelId, threadId: t.threadId }),
    terminal: (t) => ({ channelId: t.channelId }),
  },
  agent_dm: { selectedId: (t) => t.sessionId, identity: (t) => ({ kind: "agent_dm", id: t.sessionId }) },
  work: { selectedId: (t) => t.sessionId, identity: (t) => ({ kind: "work", id: t.sessionId }) },
  approval: { selectedId: (t) => t.actionId },
  team_session: { selectedId: (t) => t.sessionId },
  team_thread: { selectedId: (t) => t.threadId },
  agent_wide: { selectedId: (t) => `agent-wide:${t.agentId}` },
  team_calendar_request: { selectedId: (t) => t.requestId },
};

/** Gives a kind its view (and anything else it adds), leaving the rest of its entry as it was. */
export function defineTargetKind<K extends ShellTargetKind>(kind: K, entry: Partial<TargetKindEntry<K>>): void {
  (registry as Record<string, unknown>)[kind] = { ...registry[kind], ...entry };
}

function entryOf<K extends ShellTargetKind>(target: TargetOf<K>): TargetKindEntry<K> {
  return registry[target.kind as K] as TargetKindEntry<K>;
}

export const selectedIdOf = (target: ShellTarget | null): string | null => (target ? entryOf(target).selectedId(target) : null);

export const identityOf = (target: ShellTarget | null): ShownIdentity =>
  (target && entryOf(target).identity?.(target)) || { kind: "none" };

export const panelTargetOf = (target: ShellTarget | null): PanelTarget | null => (target && entryOf(target).panel?.(target)) || null;

export const terminalScopeOf = (target: ShellTarget | null) => (target && entryOf(target).terminal?.(target)) || null;

export function renderTarget(target: ShellTarget, context: TargetContext): ReactNode | null {
  const render = entryOf(target).render;
  return render ? render(target, context) : null;
}
