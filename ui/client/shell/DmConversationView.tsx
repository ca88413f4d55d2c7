import { useMemo } from "react";
import { useDmConversation } from "../conversation/useDmConversation";
import { useViewMode } from "../feed/viewMode";
import { ConversationApprovals, ShellConversation, TerminalBelow, useAuthors, useEngineComposer, useFeedRows } from "./conversationParts";
import type { TargetContext, TargetOf } from "./shellTargets";

export type { ComposerSlotProps } from "./shellTargets";

/** One direct conversation: the engine's rows through the feed into the conversation layout. */
export function DmConversationView({ target, context }: { target: TargetOf<"dm">; context: TargetContext }) {
  const { sessionId } = target;
  const conversation = useDmConversation(sessionId, context.api);
  const engine = conversation.engine;
  const authors = useAuthors(context.agents, target.agentId);
  const { author, agentById } = authors;
  const view = useViewMode(sessionId, true);
  const rows = useFeedRows({ messages: engine.messages, agent: author, viewMode: view.mode, sessionId, forwardedNotes: engine.forwardedNotes, agentById });
  const composer = useEngineComposer(engine, context.api, conversation.send);
  // The one agent of the conversation is the one to mention.
  const mentionables = useMemo(() => (author.id ? [{ id: author.id, name: author.name }] : []), [author.id, author.name]);
  return (
    <ShellConversation
      context={context}
      target={target}
      engine={engine}
      authors={authors}
      view={view}
      currentAgentId={author.id || null}
      conversationId={sessionId}
      conversationKey={`dm:${sessionId}`}
      title={target.title}
      subtitle={target.subtitle}
      rows={rows}
      onToggleDetails={context.toggleDetails}
      errorLine={composer.errorLine}
      focus={target.focus ?? null}
      approvals={<ConversationApprovals context={context} kind="dm" id={sessionId} belongs={(row) => row.session_id === sessionId} />}
      composer={{ conversationId: sessionId, draft: { kind: "dm", sessionId }, ...composer.slot, canWrite: engine.canWrite, mentionables }}
      below={<TerminalBelow context={context} />}
    />
  );
}
