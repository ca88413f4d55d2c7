import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { Message } from "../conversation/types";
import type { RoutingChip } from "../conversation/unifiedFeed";
import { useUnifiedConversation } from "../conversation/useUnifiedConversation";
import type { FeedRoutingChip } from "../feed/messageFeed";
import { useViewMode } from "../feed/viewMode";
import type { RealtimeMessage } from "../realtime/RealtimeSocket";
import { useReadAloudPlayer } from "../speech/useReadAloudPlayer";
import { readAloudCallbacks } from "../voice/dmVoice";
import { useVoiceConversation } from "../voice/useVoiceConversation";
import { newUuid } from "../kit/uuid";
import { useConversationFeatures } from "./conversationFeatures";
import { ConversationApprovals, ShellConversation, useAuthors, useChatViewOffered, useComposerLine, useEngineComposer, useFeedRows } from "./conversationParts";
import type { TargetContext, TargetOf } from "./shellTargets";

/**
 * Everything one agent said to the person, across its conversations: the agent's feed,
 * its streaming turn, its approvals and one composer that the server routes.
 */
export function UnifiedConversationView({ target, context }: { target: TargetOf<"unified">; context: TargetContext }) {
  const { agentId } = target;
  const player = useReadAloudPlayer("dm");
  const playerRef = useRef(player);
  playerRef.current = player;
  const callbacks = useMemo(() => readAloudCallbacks(() => playerRef.current), []);
  const conversation = useUnifiedConversation(agentId, context.api, callbacks);
  const { engine, unified, signalActivity } = conversation;
  // A spoken reply is awaited for at most 45 s after a voice turn, or while a turn streams.
  const [awaitingSpoken, setAwaitingSpoken] = useState(false);
  useEffect(() => {
    if (!awaitingSpoken) return;
    const timer = setTimeout(() => setAwaitingSpoken(false), 45_000);
    return () => clearTimeout(timer);
  }, [awaitingSpoken]);
  useEffect(() => {
    if (engine.streaming) setAwaitingSpoken(false);
  }, [engine.streaming]);
  const voice = useVoiceConversation({
    sendMessage: (text) => {
      setAwaitingSpoken(true);
      void engine.send(text, { voice: true, requestId: newUuid(), sessionId: engine.convId, unified: { agentId } });
    },
    stopStreaming: () => engine.stop("keep"),
    hardCancel: () => engine.cancel(),
    contentVisible: engine.streamingText.trim() !== "" || engine.streamingBlocks.some((block) => block.type === "tool_call"),
    tts: player,
    isLoading: awaitingSpoken || engine.streaming,
    conversation: `unified:${agentId}`,
  });
  const authors = useAuthors(context.agents, agentId);
  const { author, agentById } = authors;
  const feedKey = `unified:${agentId}`;
  const view = useViewMode(feedKey, useChatViewOffered(context.api));
  const [focus, setFocus] = useState(target.focus ?? null);
  const focusOn = useCallback((messageId: number, focusSession: string | null) => setFocus((last) => ({ messageId, sessionId: focusSession, seq: (last?.seq ?? 0) + 1 })), []);
  const features = useConversationFeatures({ context, engine, scope: { kind: "unified", agentId }, sessionId: null, player, voice: unified.followed ? voice : null, focusOn });

  // Activity the shell hears of elsewhere (not a read) may be this agent's: refresh soon.
  const { realtime } = context;
  useEffect(() => {
    const onInboxChanged = ({ payload }: RealtimeMessage) => {
      if (payload.read === true) return;
      signalActivity(typeof payload.session_id === "string" ? payload.session_id : undefined);
    };
    realtime.on("inbox_changed", onInboxChanged);
    return () => realtime.off("inbox_changed", onInboxChanged);
  }, [realtime, signalActivity]);

  const { chips } = unified;
  const { undo } = conversation;
  const { openSession } = context;
  const decorations = useMemo(
    () => ({
      chipFor: (message: Message): FeedRoutingChip | null => {
        const decision = message.metadata?.routing_decision_id;
        return (typeof decision === "string" && chips.find((chip) => chip.decisionId === decision)) || null;
      },
      // The chips handed to the feed are the conversation's own, decision id and all.
      onUndo: (chip: FeedRoutingChip) => undo((chip as RoutingChip).decisionId),
      onOpen: (sessionId: string) => openSession(sessionId),
    }),
    [chips, undo, openSession],
  );
  const rows = useFeedRows(
    {
      messages: conversation.rows,
      agent: author,
      viewMode: view.mode,
      sessionId: null,
      forwardedNotes: engine.forwardedNotes,
      agentById,
      affordances: features.affordances,
    },
    decorations,
  );
  features.rememberRows(rows);
  const feedRows = conversation.rows;
  const sessionsOfAgent = useCallback((row: { agent_id?: string }) => row.agent_id === agentId, [agentId]);
  const composer = useEngineComposer(
    engine,
    context.api,
    (text, options, reply) => {
      const answered = reply ? feedRows.find((row) => row.id === reply.messageId) : undefined;
      const target = reply
        ? { messageId: reply.messageId, sessionId: reply.sessionId ?? answered?.session_id ?? "", sessionTitle: answered?.session_title ?? "", awaited: reply.awaited }
        : null;
      return conversation.send(text, options, target);
    },
    // The session busy now: an answer meant for another one may go while it streams.
    engine.streaming ? engine.convId : null,
    context.onSent,
  );
  const errorLine = useComposerLine([[composer.errorLine], [voice.refusal], [player.refusal]]);
  const { openAgentSettings } = context;
  return (
    <ShellConversation
      context={context}
      target={target}
      engine={engine}
      authors={authors}
      view={view}
      currentAgentId={agentId}
      data={{ "data-conversation": feedKey }}
      conversationId={engine.convId}
      conversationKey={feedKey}
      // The agent's feed is whole once refreshed: it has no older page to fetch.
      historyLoaded={unified.refreshApplied > 0}
      hasMore={false}
      loadOlder={undefined}
      title={target.title}
      subtitle={target.subtitle}
      rows={rows}
      onToggleDetails={context.toggleDetails}
      feedActions={features.actions}
      {...features.header}
      onTerminal={undefined}
      onAgentSettings={openAgentSettings ? () => openAgentSettings(agentId) : undefined}
      errorLine={errorLine}
      voiceBar={features.voiceBar}
      reply={features.reply}
      focus={focus}
      approvals={<ConversationApprovals context={context} kind="unified" id={agentId} belongs={sessionsOfAgent} />}
      composer={{ conversationId: feedKey, draft: { kind: "unified", agentId }, ...composer.slot, canWrite: engine.canWrite }}
    />
  );
}
