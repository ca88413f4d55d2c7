import { useCallback, useMemo, useState } from "react";
import { useDmConversation } from "../conversation/useDmConversation";
import { useViewMode } from "../feed/viewMode";
import { useReadAloudPlayer } from "../speech/useReadAloudPlayer";
import { dmVoiceProps, readAloudCallbacks } from "../voice/dmVoice";
import { useVoiceConversation } from "../voice/useVoiceConversation";
import { useConversationFeatures } from "./conversationFeatures";
import {
  ConversationApprovals,
  ShellConversation,
  TerminalDrawerBelow,
  useAuthors,
  useChatViewOffered,
  useComposerLine,
  useEngineComposer,
  useFeedRows,
} from "./conversationParts";
import type { TargetContext, TargetOf } from "./shellTargets";

export type { ComposerSlotProps } from "./shellTargets";

/** One direct conversation: the engine's rows through the feed into the conversation layout. */
export function DmConversationView({ target, context }: { target: TargetOf<"dm">; context: TargetContext }) {
  const { sessionId } = target;
  const player = useReadAloudPlayer("dm");
  const playerRef = useLatest(player);
  const callbacks = useMemo(() => readAloudCallbacks(() => playerRef.current), [playerRef]);
  const conversation = useDmConversation(sessionId, context.api, callbacks);
  const engine = conversation.engine;
  const voice = useVoiceConversation(dmVoiceProps(sessionId, conversation, player));
  const authors = useAuthors(context.agents, target.agentId);
  const { author, agentById } = authors;
  const view = useViewMode(sessionId, useChatViewOffered(context.api));
  const [focus, setFocus] = useState(target.focus ?? null);
  const focusOn = useCallback((messageId: number, focusSession: string | null) => setFocus((last) => ({ messageId, sessionId: focusSession, seq: (last?.seq ?? 0) + 1 })), []);
  const features = useConversationFeatures({ context, engine, scope: { kind: "dm", sessionId }, sessionId, player, voice, focusOn });
  const rows = useFeedRows({ messages: engine.messages, agent: author, viewMode: view.mode, sessionId, forwardedNotes: engine.forwardedNotes, agentById, affordances: features.affordances });
  features.rememberRows(rows);
  const composer = useEngineComposer(engine, context.api, (text, options, reply) => conversation.send(text, { ...options, replyTo: reply }), undefined, context.onSent);
  const errorLine = useComposerLine([[composer.errorLine], [voice.refusal], [player.refusal]]);
  // The one agent of the conversation is the one to mention.
  const mentionables = useMemo(() => (author.id ? [{ id: author.id, name: author.name }] : []), [author.id, author.name]);
  const { openAgentSettings } = context;
  return (
    <ShellConversation
      context={context}
      target={target}
      engine={engine}
      authors={authors}
      view={view}
      currentAgentId={author.id || null}
      feedActions={features.actions}
      conversationId={sessionId}
      conversationKey={`dm:${sessionId}`}
      title={target.title}
      subtitle={target.subtitle}
      rows={rows}
      onToggleDetails={context.toggleDetails}
      {...features.header}
      onAgentSettings={openAgentSettings && author.id ? () => openAgentSettings(author.id!) : undefined}
      onRename={context.rename}
      onDelete={context.remove}
      errorLine={errorLine}
      voiceBar={features.voiceBar}
      reply={features.reply}
      focus={focus}
      approvals={<ConversationApprovals context={context} kind="dm" id={sessionId} belongs={(row) => row.session_id === sessionId} />}
      composer={{ conversationId: sessionId, draft: { kind: "dm", sessionId }, ...composer.slot, canWrite: engine.canWrite, mentionables }}
      below={<TerminalDrawerBelow context={context} />}
    />
  );
}

function useLatest<T>(value: T): { readonly current: T } {
  const [holder] = useState(() => ({ current: value }));
  holder.current = value;
  return holder;
}
