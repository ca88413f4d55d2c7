// What the shell's conversation views share: the rows of the feed, the streaming turn,
// the host's strip and held note, the inline approvals, the terminal under the feed and
// what the composer is given beyond the text, and the frame that wires them into the layout.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { Agent } from "../api/types";
import { approvalScope, InlineApprovalBar } from "../approvals/InlineApprovalBar";
import type { ApprovalInboxItem } from "../approvals/types";
import { hostBarItems } from "./hostApprovalItems";
import { composerErrorLine } from "../conversation/composerErrorLine";
import { pageAvailability, type AvailabilityApi } from "../conversation/pageAvailability";
import { submitMessage } from "../conversation/submitMessage";
import type { SubmitReply } from "../conversation/submitPlan";
import type { DraftReply } from "../composer/DraftStore";
import { useTerminalOffered } from "./conversationFeatures";
import { WorkRows } from "./WorkRows";
import type { ConversationController, SendOptions } from "../conversation/useConversation";
import { ConversationLayout, type ConversationLayoutProps, type StreamingState } from "../feed/ConversationLayout";
import type { FeedActions } from "../feed/feedActions";
import { messageFeed, unifiedFeed, type FeedInput, type UnifiedFeedInput } from "../feed/messageFeed";

import { useMinuteClock } from "../feed/useMinuteClock";
import { useLanguage } from "../i18n/useLanguage";
import { useTranslate } from "../i18n/useTranslate";
import type { FeedAuthor, FeedRow, ViewMode } from "../feed/types";
import { identityOf, type ComposerQueue, type ComposerSlotProps, type ShellTarget, type ShownIdentity, type TargetContext } from "./shellTargets";
import { Button } from "../kit";

/** An agent as the feed names it; an agent nobody knows is the product. */
export function feedAuthor(agent: Pick<Agent, "id" | "name"> | null | undefined, brand: string): FeedAuthor {
  return { id: agent?.id ?? "", name: agent?.name || brand, avatar: null };
}

/** The conversation's own agent, and every other agent by id for the rows they wrote. */
export function useAuthors(agents: readonly Agent[], agentId: string | null) {
  const t = useTranslate();
  const brand = t("common.brand");
  const agent = agents.find((candidate) => candidate.id === agentId) ?? null;
  const author = useMemo(() => feedAuthor(agent ?? (agentId ? { id: agentId, name: "" } : null), brand), [agent, agentId, brand]);
  const agentById = useCallback(
    (id: string) => {
      const known = agents.find((candidate) => candidate.id === id);
      return known ? feedAuthor(known, brand) : null;
    },
    [agents, brand],
  );
  return { author, agentById };
}

type RowsInput = Omit<FeedInput, "t" | "language" | "now" | "affordances"> & Partial<Pick<FeedInput, "affordances">>;

// The shell's conversations offer none of the feed's own row actions.
const NO_AFFORDANCES: FeedInput["affordances"] = { workSession: false, reply: false, discard: false };

/** The feed's rows, assembled again only when what they show changed. */
export function useFeedRows(input: RowsInput, unified?: Pick<UnifiedFeedInput, "chipFor" | "onUndo" | "onOpen">): FeedRow[] {
  const t = useTranslate();
  const { language } = useLanguage();
  const now = useMinuteClock();
  const { messages, agent, viewMode, sessionId, forwardedNotes, affordances = NO_AFFORDANCES, agentById } = input;
  return useMemo(() => {
    const full = { messages, agent, viewMode, sessionId, forwardedNotes, affordances, agentById, t, language, now };
    return unified ? unifiedFeed({ ...full, ...unified }) : messageFeed(full);
    // The affordances are a fresh literal per render; their three flags stand for them.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [messages, agent, viewMode, sessionId, forwardedNotes, affordances.workSession, affordances.reply, affordances.discard, agentById, t, language, now, unified]);
}

/** The turn that streams now, as the layout draws it, or null. */
export function streamingTurn(engine: ConversationController, author: FeedAuthor, agentById: (id: string) => FeedAuthor | null): StreamingState | null {
  if (!engine.streaming) return null;
  const own = engine.streamingAuthorId ? agentById(engine.streamingAuthorId) : null;
  return {
    author: own ?? author,
    text: engine.streamingText,
    blocks: engine.streamingBlocks,
    declined: engine.declined,
    pendingStop: engine.pendingStop,
    step: engine.step,
  };
}

/** What the desktop host adds to a conversation: its strip under the header, and the note that takes the composer's place. */
export function hostChrome(context: Pick<TargetContext, "host">, identity: ShownIdentity): { hostStrip: ReactNode; heldNotice: ReactNode } {
  const host = context.host;
  const strip = host?.conversationStrip?.(identity) ?? null;
  const held = host?.heldElsewhere?.(identity) ?? null;
  return {
    hostStrip: strip === null || strip === undefined ? null : <div className="shell-conversation__strip">{strip}</div>,
    heldNotice: held ? (
      <>
        {/* The host's texts can carry what an agent wrote: plain text, never markup. */}
        <span className="shell-held-notice__label">{held.label}</span>
        {held.actionLabel && held.onAction ? (
          <Button className="shell-held-notice__action" onClick={held.onAction}>
            {held.actionLabel}
          </Button>
        ) : null}
      </>
    ) : null,
  };
}

/** The inline approvals of one conversation, from the shell's approval rows that belong to it. */
export function ConversationApprovals({ context, kind, id, belongs }: {
  context: TargetContext;
  kind: string;
  id: string;
  belongs: (row: ApprovalInboxItem) => boolean;
}) {
  return (
    <InlineApprovalBar
      scope={approvalScope(kind, id)}
      items={context.approvals.filter(belongs)}
      // The host's questions about this very session show beside the server's.
      hostItems={kind === "dm" ? hostBarItems(context.host, id) : []}
      service={context.services?.approvals}
      realtimeConnected={context.realtime.connected}
      onChange={context.reload}
    />
  );
}

/** The terminal toggle and drawer of a conversation with a workspace. */
export function TerminalBelow({ context }: { context: TargetContext }) {
  const t = useTranslate();
  const offered = useTerminalOffered(context.services);
  return (
    <>
      {offered && context.toggleTerminal ? (
        <Button className="shell-terminal-toggle" onClick={context.toggleTerminal}>
          {t("panel.term.title")}
        </Button>
      ) : null}
      {context.terminal}
    </>
  );
}

/** The header's terminal toggle and the drawer under the feed, for a view whose header offers it. */
export function TerminalDrawerBelow({ context }: { context: TargetContext }) {
  return <>{context.terminal}</>;
}

/** Whether this page offers the chat view; on until the server has said otherwise. */
export function useChatViewOffered(api: AvailabilityApi): boolean {
  const [offered, setOffered] = useState(true);
  useEffect(() => {
    let active = true;
    void pageAvailability(api).then((availability) => active && setOffered(availability.chatView));
    return () => {
      active = false;
    };
  }, [api]);
  return offered;
}

/** Whether this page offers attachments; off until the server has said so. */
export function useAttachmentsOffered(api: AvailabilityApi): boolean {
  const [offered, setOffered] = useState(false);
  useEffect(() => {
    let active = true;
    void pageAvailability(api).then((availability) => active && setOffered(availability.attachments));
    return () => {
      active = false;
    };
  }, [api]);
  return offered;
}

/**
 * The one line under the composer: of the texts given (in their order of precedence),
 * the one that changed last. A text changes when it or its mark (a refusal's sequence,
 * say, so that the same refusal twice counts as new) differs from the last render's.
 */
export function useComposerLine(entries: readonly (readonly [text: string | null, mark?: unknown])[]): string | null {
  const seen = useRef<{ text: string | null; mark: unknown; changedAt: number }[]>([]);
  const clock = useRef(0);
  const changed = entries.some(([text, mark], index) => {
    const last = seen.current[index];
    return !last || last.text !== text || last.mark !== mark;
  });
  // Everything that changed in one render changed together: the earlier one wins the tie.
  if (changed) clock.current += 1;
  seen.current = entries.map(([text, mark], index) => {
    const last = seen.current[index];
    return last && last.text === text && last.mark === mark ? last : { text, mark, changedAt: clock.current };
  });
  return composerErrorLine(seen.current);
}

/** The line under a composer whose conversation has one line of its own, beside a dictation's refusal. */
export function useLineWithDictation(
  own: string | null,
  mark?: unknown,
): { errorLine: string | null; onDictationRefusal: (message: string | null) => void } {
  const [dictation, setDictation] = useState<string | null>(null);
  return { errorLine: useComposerLine([[own, mark], [dictation]]), onDictationRefusal: setDictation };
}

/** The engine's queued message as the composer offers it. */
export function engineQueue(engine: Pick<ConversationController, "chip" | "queue" | "updateChip" | "cancelChip">): ComposerQueue {
  return { chip: engine.chip, add: (text, when) => engine.queue(text, when), update: engine.updateChip, cancel: engine.cancelChip };
}

type Deliver = (text: string, options: Pick<SendOptions, "attachments">, reply: SubmitReply | null) => Promise<boolean>;

/** The draft's reply target as the send rules read it. */
function submitReply(reply: DraftReply | null | undefined): SubmitReply | null {
  if (!reply) return null;
  const target: SubmitReply = { messageId: reply.messageId, preview: reply.excerpt, awaited: reply.answering };
  if (reply.selection) target.excerpt = reply.selection;
  if (reply.sessionId) target.sessionId = reply.sessionId;
  return target;
}

/**
 * What a session or unified conversation gives its composer beyond the text: files,
 * checked against the limits before they go; the queue and stop of its engine; and
 * the line under the composer with the latest refusal or notice.
 */
export function useEngineComposer(
  engine: ConversationController,
  api: AvailabilityApi,
  deliver: Deliver,
  busySessionId?: string | null,
  onSent?: () => void,
): { slot: Pick<ComposerSlotProps, "send" | "stop" | "queue" | "attachmentsEnabled" | "onDictationRefusal" | "restored">; errorLine: string | null } {
  const t = useTranslate();
  const attachmentsEnabled = useAttachmentsOffered(api);
  const [notice, setNotice] = useState<{ text: string | null; at: number }>({ text: null, at: 0 });
  const [dictation, onDictationRefusal] = useState<string | null>(null);
  const { streaming, phase, queue, clearAttachmentError } = engine;
  const send = useCallback(
    async (text: string, files: readonly File[] = [], draftReply?: DraftReply | null) => {
      clearAttachmentError();
      const context = busySessionId === undefined ? { streaming, phase, checkFiles: true } : { streaming, phase, busySessionId, checkFiles: true };
      const reply = submitReply(draftReply);
      const outcome = await submitMessage(text, files, reply, context, { send: (message, options) => deliver(message, { attachments: options.attachments }, options.replyTo ? reply : null), queue }, t);
      if (outcome.result === "sent" || outcome.result === "queued") onSent?.();
      setNotice((last) => ({ text: outcome.result === "queued" ? null : outcome.notice, at: last.at + 1 }));
      return outcome.result === "sent" || outcome.result === "queued";
    },
    [clearAttachmentError, busySessionId, streaming, phase, deliver, queue, t, onSent],
  );
  const errorLine = useComposerLine([
    [engine.attachmentError, engine.refusal?.seq],
    [engine.queueRefusal?.message ?? null, engine.queueRefusal?.seq],
    [notice.text, notice.at],
    [dictation],
  ]);
  return {
    slot: { send, stop: engine.stop, queue: engineQueue(engine), attachmentsEnabled, onDictationRefusal, restored: engine.restored },
    errorLine,
  };
}

/** What the frame fills in itself; a view passes one of these only to differ. */
type FramedProp = "onBack" | "streaming" | "phase" | "work" | "actions" | "historyLoaded" | "hasMore" | "loadOlder" | "stop" | "chatView" | "hostStrip" | "heldNotice" | "composer";

/**
 * One conversation of the shell in its layout: the back button, the streaming turn, the
 * history paging, the view toggle, the host's strip and held note and the composer come
 * from the engine and the shell's context; the view passes only what is its own.
 */
export function ShellConversation({
  context,
  target,
  engine,
  authors: { author, agentById },
  view,
  currentAgentId,
  feedActions,
  composer,
  data,
  below,
  ...layout
}: Omit<ConversationLayoutProps, FramedProp> &
  Partial<Pick<ConversationLayoutProps, Exclude<FramedProp, "actions" | "composer">>> & {
    context: TargetContext;
    target: ShellTarget;
    engine: ConversationController;
    authors: ReturnType<typeof useAuthors>;
    view: { mode: ViewMode; onToggle: (() => void) | null | undefined };
    /** The agent the feed's row actions act for. */
    currentAgentId: string | null;
    /** The feed's row actions beyond the agent. */
    feedActions?: Omit<FeedActions, "currentAgentId">;
    /** The composer's props; busy follows the engine's stream unless given. */
    composer: Omit<ComposerSlotProps, "busy"> & Partial<Pick<ComposerSlotProps, "busy">>;
    /** The data attributes of the view's element beside its conversation and history state. */
    data?: Record<`data-${string}`, string>;
    /** What the view draws under the layout. */
    below?: ReactNode;
  }) {
  const actions: FeedActions = useMemo(() => ({ ...feedActions, currentAgentId }), [feedActions, currentAgentId]);
  const historyLoaded = layout.historyLoaded ?? engine.historyLoaded;
  return (
    <div className="shell-target" data-conversation={layout.conversationId} {...data} data-history-loaded={String(historyLoaded)}>
      <ConversationLayout
        onBack={context.back}
        streaming={streamingTurn(engine, author, agentById)}
        phase={engine.phase}
        work={<WorkRows items={engine.workProgress} />}
        actions={actions}
        hasMore={engine.hasMore}
        loadOlder={engine.loadOlder}
        stop={engine.stop}
        chatView={view.onToggle ? { mode: view.mode, onToggle: view.onToggle } : null}
        {...hostChrome(context, identityOf(target))}
        {...layout}
        historyLoaded={historyLoaded}
        composer={context.composer({ busy: engine.streaming, desktop: context.host !== undefined, ...composer })}
      />
      {below}
    </div>
  );
}
