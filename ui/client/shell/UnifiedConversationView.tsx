import { useCallback, useEffect, useMemo } from "react";
import type { Message } from "../conversation/types";
import type { RoutingChip } from "../conversation/unifiedFeed";
import { useUnifiedConversation } from "../conversation/useUnifiedConversation";
import type { FeedRoutingChip } from "../feed/messageFeed";
import { useViewMode } from "../feed/viewMode";
import type { RealtimeMessage } from "../realtime/RealtimeSocket";
import { ConversationApprovals, ShellConversation, useAuthors, useEngineComposer, useFeedRows } from "./conversationParts";
import type { TargetContext, TargetOf } from "./shellTargets";

/**
 * Everything one agent said to the person, across its conversations: the agent's feed,
 * its streaming turn, its approvals and one composer that the server routes.
 */
export function UnifiedConversationView({ target, context }: { target: TargetOf<"unified">; context: TargetContext }) {
  const { agentId } = target;
  const conversation = useUnifiedConversation(agentId, context.api);
  const { engine, unified, signalActivity } = conversation;
  const authors = useAuthors(context.agents, agentId);
  const { author, agentById } = authors;
  const feedKey = `unified:${agentId}`;
  const view = useViewMode(feedKey, true);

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
    },
    decorations,
  );
  const sessionsOfAgent = useCallback((row: { agent_id?: string }) => row.agent_id === agentId, [agentId]);
  const composer = useEngineComposer(
    engine,
    context.api,
    conversation.send,
    // The session busy now: an answer meant for another one may go while it streams.
    engine.streaming ? engine.convId : null,
  );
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
      errorLine={composer.errorLine}
      focus={target.focus ?? null}
      approvals={<ConversationApprovals context={context} kind="unified" id={agentId} belongs={sessionsOfAgent} />}
      composer={{ conversationId: feedKey, draft: { kind: "unified", agentId }, ...composer.slot, canWrite: engine.canWrite }}
    />
  );
}
