import { memo, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { Virtuoso, type VirtuosoHandle } from "react-virtuoso";
import { phaseBarText } from "../conversation/phaseBar";
import { usePhaseBar } from "../conversation/usePhaseBar";
import type { StopMode, StreamPhase } from "../conversation/types";
import { useTranslate } from "../i18n/useTranslate";
import { FailureBoundary } from "../kit/FailureBoundary";
import { VoiceToggle } from "../voice/VoiceToggle";
import { tokenCount } from "../kit/format";
import { autoReadBaseline, nextAutoRead } from "./autoReadAloud";
import { FeedActionsContext, type FeedActions } from "./feedActions";
import { IncidentReport } from "./IncidentReport";
import { PromptViewer } from "./PromptViewer";
import { usePromptLogging, type PromptLogging } from "./usePromptLogging";
import { FIRST_ITEM_INDEX, nextFirstItemIndex, type IndexMemory } from "./firstItemIndex";
import { tokenTotal, visibleRows } from "./messageFeed";
import { MessageRow } from "./MessageRow";
import { STREAMING_ROW_KEY } from "./rowKeys";
import { StreamingRow, type StreamingTurn } from "./StreamingRow";
import type { FeedRow, ViewMode } from "./types";
import { useFollowEnd } from "./useFollowEnd";
import { useOncePerFrame } from "./useOncePerFrame";
import { Button, IconBack, IconButton, IconClose, IconMore, Menu, MenuItem } from "../kit";

export interface StreamingState extends StreamingTurn {
  pendingStop: StopMode | null;
  /** Tool-call boundaries so far; the bar counts steps from one. */
  step: number;
}

export interface ConversationLayoutProps {
  conversationId: string;
  /** The key the list keeps its place under (a conversation, or an agent's unified feed). */
  conversationKey: string;
  historyLoaded: boolean;
  title: string;
  subtitle?: string;
  onBack?: () => void;
  /** Every row of the feed, usage-only ones included (they count for the token total). */
  rows: readonly FeedRow[];
  streaming: StreamingState | null;
  phase: StreamPhase | null;
  actions: FeedActions;
  hasMore: boolean;
  loadOlder?: () => Promise<unknown>;
  stop?: (mode: StopMode) => void;
  chatView?: { mode: ViewMode; onToggle: () => void } | null;
  /** Offered when the conversation can be spoken with. */
  voice?: { active: boolean; onToggle: () => void } | null;
  autoReadAloud?: { on: boolean; onToggle: () => void } | null;
  onToggleDetails?: () => void;
  /** Opens or closes the workspace terminal, when the terminal service offers it. */
  onTerminal?: () => void;
  onAgentSettings?: () => void;
  onRename?: () => void;
  onDelete?: () => void;
  /** Shown above the list (the desktop host's strip). */
  hostStrip?: ReactNode;
  /** The work rows under the busy line. */
  work?: ReactNode;
  /** The inline approvals of this conversation. */
  approvals?: ReactNode;
  /** Replaces the composer area (the host's held notice). */
  heldNotice?: ReactNode;
  readOnlyFooter?: ReactNode;
  errorLine?: string | null;
  /** The voice bar while a voice conversation runs; it takes the reply strip's and composer's place. */
  voiceBar?: ReactNode;
  reply?: { excerpt: string; onCancel: () => void } | null;
  composer?: ReactNode;
  /** Scrolls once, after the history has loaded, to the first row at least this old. */
  focus?: { messageId: number; sessionId: string | null; seq: number } | null;
}

type ListItem = { kind: "row"; row: FeedRow } | { kind: "streaming"; turn: StreamingTurn };

type Modal = { kind: "prompt"; messageId: number } | { kind: "incident" } | null;

// The list's callbacks stay the same from one render to the next, so that a render of the
// layout alone (a token arrived) leaves the list and its rows as they are.
const itemKey = (_index: number, item: ListItem) => (item.kind === "row" ? item.row.key : STREAMING_ROW_KEY);
// A row that fails to draw fails alone, in its own line; the rest of the feed stays.
const itemContent = (_index: number, item: ListItem) => (
  <FailureBoundary size="row">{item.kind === "row" ? <MessageRow row={item.row} /> : <StreamingRow turn={item.turn} />}</FailureBoundary>
);

/** A turn that starts, ends or is declined is drawn at once; its tokens wait for the next frame. */
const turnChangeIsUrgent = (drawn: StreamingState | null, next: StreamingState | null) =>
  drawn === null || next === null || drawn.declined !== next.declined;

function HeaderMenu(props: ConversationLayoutProps & { logging: PromptLogging; openIncident: () => void }) {
  const t = useTranslate();
  const { logging } = props;
  const item = (label: string, action: () => void) => <MenuItem onSelect={action}>{label}</MenuItem>;
  return (
    <Menu label={t("conversation.header.more")} icon={IconMore} align="end">
      {logging.available ? item(logging.enabled ? t("conversation.menu.stopLogging") : t("conversation.menu.startLogging"), () => logging.setEnabled(!logging.enabled)) : null}
      {logging.available && logging.count > 0 ? item(t("conversation.menu.clearLogs", { count: logging.count }), logging.clear) : null}
      {item(t("conversation.menu.reportIncident"), props.openIncident)}
      {props.onAgentSettings ? item(t("conversation.menu.agentSettings"), props.onAgentSettings) : null}
      {props.onRename ? item(t("conversation.menu.rename"), props.onRename) : null}
      {props.onDelete ? item(t("common.delete"), props.onDelete) : null}
    </Menu>
  );
}

function Header(props: ConversationLayoutProps & { total: { input: number; output: number }; logging: PromptLogging; openIncident: () => void }) {
  const t = useTranslate();
  const { total } = props;
  const sum = total.input + total.output;
  return (
    <header className="shell-conversation__header">
      {props.onBack ? (
        <IconButton icon={IconBack} className="shell-conversation__back" onClick={props.onBack} label={t("common.back")} />
      ) : null}
      <div className="shell-conversation__titles">
        <h2 className="shell-conversation__title">{props.title}</h2>
        {props.subtitle ? <div className="shell-conversation__subtitle">{props.subtitle}</div> : null}
      </div>
      <div className="shell-conversation__actions">
        {props.voice ? <VoiceToggle active={props.voice.active} onStart={props.voice.onToggle} onStop={props.voice.onToggle} /> : null}
        {props.autoReadAloud ? (
          <Button className={`${props.autoReadAloud.on ? " is-active" : ""}`} onClick={props.autoReadAloud.onToggle} title={t("conversation.header.readAloudToggle")}>
            {props.autoReadAloud.on ? t("conversation.header.readAloudOn") : t("conversation.header.readAloudOff")}
          </Button>
        ) : null}
        {props.onTerminal ? (
          <Button className="shell-terminal-toggle" onClick={props.onTerminal}>
            {t("conversation.header.terminalToggle")}
          </Button>
        ) : null}
        {props.chatView ? (
          <Button data-view-mode={props.chatView.mode} onClick={props.chatView.onToggle}>
            {props.chatView.mode === "chat" ? t("conversation.header.toTranscript") : t("conversation.header.toChat")}
          </Button>
        ) : null}
        {props.onToggleDetails ? (
          <Button onClick={props.onToggleDetails}>
            {t("conversation.header.details")}
          </Button>
        ) : null}
        {props.logging.enabled ? <span className="kit-badge" title={t("conversation.header.loggingOn")}>{t("conversation.header.logging")}</span> : null}
        {sum > 0 ? (
          <span className="shell-conversation__tokens" title={t("conversation.header.tokens", { in: total.input, out: total.output })}>
            {tokenCount(sum)}
          </span>
        ) : null}
        <HeaderMenu {...props} />
      </div>
    </header>
  );
}

function StreamingBar({ streaming, stop }: { streaming: StreamingState; stop?: (mode: StopMode) => void }) {
  const t = useTranslate();
  const line =
    streaming.pendingStop === "discard"
      ? t("conversation.streaming.discarding")
      : streaming.pendingStop === "keep"
        ? t("conversation.streaming.stopping")
        : streaming.step > 0
          ? t("conversation.streaming.workingStep", { step: streaming.step + 1 })
          : t("conversation.streaming.working");
  return (
    <div className="shell-streaming-bar is-busy">
      <span className="shell-streaming-bar__author">{streaming.author.name}</span> <span>{line}</span>
      {stop && !streaming.pendingStop ? (
        <Button title={t("conversation.streaming.stopKeep")} onClick={() => stop("keep")}>
          {t("common.stop")}
        </Button>
      ) : null}
    </div>
  );
}

function PhaseLine({ phase }: { phase: StreamPhase }) {
  const t = useTranslate();
  const bar = usePhaseBar(phase);
  if (!bar) return null;
  return <div className={`shell-phase-bar${bar.stalled ? " is-stalled" : ""}`}>{phaseBarText(bar, t)}</div>;
}

/**
 * Plays a reply that arrives while auto read-aloud is on. What was there when the
 * history loaded is never read, except a reply that was still streaming then.
 */
function useAutoReadAloud(props: ConversationLayoutProps, shown: readonly FeedRow[]) {
  const baseline = useRef<{ key: string; id: number } | null>(null);
  const { historyLoaded, conversationKey, streaming, autoReadAloud } = props;
  const voiceActive = props.voice?.active === true;
  const play = props.actions.readAloud?.enabled ? props.actions.readAloud.play : undefined;
  const streamingText = streaming?.text ?? null;
  const streamingRef = useRef(streamingText);
  streamingRef.current = streamingText;
  useEffect(() => {
    if (!historyLoaded) {
      baseline.current = null;
      return;
    }
    if (!baseline.current || baseline.current.key !== conversationKey) {
      baseline.current = { key: conversationKey, id: autoReadBaseline(shown, streamingRef.current) };
    }
    const next = nextAutoRead(shown, baseline.current.id);
    if (!next || next.id === null) return;
    baseline.current.id = next.id;
    if (autoReadAloud?.on && !voiceActive && play) play(String(next.id), next.speakText);
  }, [historyLoaded, conversationKey, shown, autoReadAloud?.on, voiceActive, play]);
}

/** One open conversation: its header, the busy lines, the virtualised feed, and the composer area. */
export const ConversationLayout = memo(function ConversationLayout(props: ConversationLayoutProps) {
  const t = useTranslate();
  const { rows, streaming, historyLoaded, hasMore, loadOlder, conversationKey, focus } = props;
  const list = useRef<VirtuosoHandle>(null);
  const loading = useRef(false);

  const shown = useMemo(() => visibleRows(rows), [rows]);
  const logging = usePromptLogging(props.conversationId, rows.length);
  const [modal, setModal] = useState<Modal>(null);
  const baseActions = props.actions;
  const actions = useMemo<FeedActions>(
    () => ({
      ...baseActions,
      hasPrompt: baseActions.hasPrompt ?? ((id: number) => logging.captured.has(id)),
      showPrompt: baseActions.showPrompt ?? ((messageId: number) => setModal({ kind: "prompt", messageId })),
    }),
    [baseActions, logging.captured],
  );
  useAutoReadAloud(props, shown);
  const total = useMemo(() => tokenTotal(rows), [rows]);
  // The stored rows' items are made once per change of the rows, not once per token.
  const rowItems = useMemo<ListItem[]>(() => shown.map((row) => ({ kind: "row", row })), [shown]);
  const drawnTurn = useOncePerFrame(streaming, turnChangeIsUrgent);
  const items = useMemo<ListItem[]>(() => (drawnTurn ? [...rowItems, { kind: "streaming", turn: drawnTurn }] : rowItems), [rowItems, drawnTurn]);

  // The first item index, kept per conversation key and lowered in the same render as older rows arrive.
  const memories = useRef(new Map<string, IndexMemory>());
  const keys = useMemo(() => shown.map((row) => row.key), [shown]);
  const previous = memories.current.get(conversationKey) ?? { firstKey: null, index: FIRST_ITEM_INDEX };
  const memory = nextFirstItemIndex(previous, keys);
  memories.current.set(conversationKey, memory);

  const startReached = useCallback(() => {
    if (!hasMore || !loadOlder || loading.current || !historyLoaded) return;
    loading.current = true;
    loadOlder().finally(() => {
      loading.current = false;
    });
  }, [hasMore, loadOlder, historyLoaded]);

  // While a reply streams and the person is at the bottom, keep the end in view, once the
  // list has drawn what arrived.
  const follow = useFollowEnd(conversationKey);
  const { keepEnd } = follow;
  useEffect(() => {
    if (drawnTurn) keepEnd();
  }, [drawnTurn, keepEnd]);

  // A focus request scrolls once, after the history has loaded.
  const focused = useRef<number | null>(null);
  useEffect(() => {
    if (!focus || !historyLoaded || focused.current === focus.seq) return;
    const index = shown.findIndex((row) => row.id !== null && row.id >= focus.messageId && (focus.sessionId === null || row.sessionId === null || row.sessionId === focus.sessionId));
    focused.current = focus.seq;
    if (index < 0) return;
    list.current?.scrollToIndex({ index, align: "center" });
  }, [focus, historyLoaded, shown]);

  const composerArea = props.heldNotice ? (
    <div className="shell-held-notice">{props.heldNotice}</div>
  ) : props.readOnlyFooter ? (
    <div className="shell-read-only">{props.readOnlyFooter}</div>
  ) : (
    <div className="shell-composer-area">
      {props.errorLine ? <div className="shell-composer-area__error" role="alert">{props.errorLine}</div> : null}
      {props.voiceBar ?? (
        <>
          {props.reply ? (
            <div className="shell-reply-strip">
              <span className="shell-reply-strip__label">{t("conversation.replying")}</span>
              <span className="shell-reply-strip__excerpt">{props.reply.excerpt}</span>
              <IconButton icon={IconClose} label={t("conversation.cancelReplyEsc")} onClick={props.reply.onCancel} />
            </div>
          ) : null}
          {props.composer}
        </>
      )}
    </div>
  );

  const reply = props.reply;
  useEffect(() => {
    if (!reply) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") reply.onCancel();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [reply]);

  return (
    <FeedActionsContext.Provider value={actions}>
      <section className="shell-conversation" data-conversation={props.conversationId} data-history-loaded={String(historyLoaded)}>
        <Header {...props} total={total} logging={logging} openIncident={() => setModal({ kind: "incident" })} />
        {props.hostStrip}
        {!streaming && props.phase ? <PhaseLine phase={props.phase} /> : null}
        {props.work}
        {streaming && !streaming.declined ? <StreamingBar streaming={streaming} stop={props.stop} /> : null}
        <div className="shell-feed">
          {!historyLoaded ? null : items.length === 0 ? (
            <div className="shell-feed__empty">{t("conversation.empty")}</div>
          ) : (
            <Virtuoso
              key={conversationKey}
              ref={list}
              className="shell-feed__list"
              data={items}
              firstItemIndex={memory.index}
              initialTopMostItemIndex={{ index: "LAST", align: "end" }}
              increaseViewportBy={600}
              startReached={startReached}
              scrollerRef={follow.scroller}
              totalListHeightChanged={follow.keepEnd}
              computeItemKey={itemKey}
              itemContent={itemContent}
            />
          )}
        </div>
        {props.approvals}
        {composerArea}
        {modal?.kind === "prompt" ? <PromptViewer sessionId={props.conversationId} messageId={modal.messageId} onClose={() => setModal(null)} /> : null}
        {modal?.kind === "incident" ? <IncidentReport sessionId={props.conversationId} onClose={() => setModal(null)} /> : null}
      </section>
    </FeedActionsContext.Provider>
  );
});
