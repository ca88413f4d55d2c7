import { useMemo } from "react";
import { useDmConversation } from "../conversation/useDmConversation";
import { ConversationLayout } from "../feed/ConversationLayout";
import type { FeedActions } from "../feed/feedActions";
import { useViewMode } from "../feed/viewMode";
import { ConversationApprovals, hostChrome, streamingTurn, TerminalBelow, useAuthors, useEngineComposer, useFeedRows } from "./conversationParts";
import { identityOf, type TargetContext, type TargetOf } from "./shellTargets";

export type { ComposerSlotProps } from "./shellTargets";

/** One direct conversation: the engine's rows through the feed into the conversation layout. */
export function DmConversationView({ target, context }: { target: TargetOf<"dm">; context: TargetContext }) {
  const { sessionId } = target;
  const conversation = useDmConversation(sessionId, context.api);
  const engine = conversation.engine;
  const { author, agentById } = useAuthors(context.agents, target.agentId);
  const view = useViewMode(sessionId, true);
  const actions: FeedActions = useMemo(() => ({ currentAgentId: author.id || null }), [author.id]);
  const rows = useFeedRows({
    messages: engine.messages,
    agent: author,
    viewMode: view.mode,
    sessionId,
    forwardedNotes: engine.forwardedNotes,
    affordances: { workSession: false, reply: false, discard: false },
    agentById,
  });
  const { hostStrip, heldNotice } = hostChrome(context, identityOf(target));
  const composer = useEngineComposer(engine, context.api, conversation.send);
  // The one agent of the conversation is the one to mention.
  const mentionables = useMemo(() => (author.id ? [{ id: author.id, name: author.name }] : []), [author.id, author.name]);
  return (
    <div className="shell-target" data-conversation={sessionId} data-history-loaded={String(engine.historyLoaded)}>
      <ConversationLayout
        conversationId={sessionId}
        conversationKey={`dm:${sessionId}`}
        historyLoaded={engine.historyLoaded}
        title={target.title}
        subtitle={target.subtitle}
        onBack={context.back}
        rows={rows}
        streaming={streamingTurn(engine, author, agentById)}
        phase={engine.phase}
        actions={actions}
        hasMore={engine.hasMore}
        loadOlder={engine.loadOlder}
        stop={engine.stop}
        chatView={view.onToggle ? { mode: view.mode, onToggle: view.onToggle } : null}
        onToggleDetails={context.toggleDetails}
        hostStrip={hostStrip}
        heldNotice={heldNotice}
        errorLine={composer.errorLine}
        focus={target.focus ?? null}
        approvals={<ConversationApprovals context={context} kind="dm" id={sessionId} belongs={(row) => row.session_id === sessionId} />}
        composer={context.composer({
          conversationId: sessionId,
          draft: { kind: "dm", sessionId },
          ...composer.slot,
          canWrite: engine.canWrite,
          busy: engine.streaming,
          mentionables,
        })}
      />
      <TerminalBelow context={context} />
    </div>
  );
}
