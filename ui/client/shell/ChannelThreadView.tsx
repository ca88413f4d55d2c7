import { useCallback, useMemo, useState } from "react";
import { useChannelConversation } from "../conversation/useChannelConversation";
import { useViewMode } from "../feed/viewMode";
import { useTranslate } from "../i18n/useTranslate";
import {
  ConversationApprovals,
  ShellConversation,
  TerminalBelow,
  useAttachmentsOffered,
  useAuthors,
  useChatViewOffered,
  useFeedRows,
  useLineWithDictation,
} from "./conversationParts";
import type { TargetContext, TargetOf } from "./shellTargets";
import type { FeedActions } from "../feed/feedActions";

/**
 * A thread of a channel: its history and posts go over REST, the reply streams over the
 * socket that follows the thread, and every post tells the shell its lists moved.
 */
export function ChannelThreadView({ target, context }: { target: TargetOf<"channel">; context: TargetContext }) {
  const { channelId, threadId } = target;
  const t = useTranslate();
  const { reload } = context;
  const channel = useChannelConversation(channelId, threadId, context.api, t, { onActivity: reload });
  const engine = channel.engine;
  const authors = useAuthors(context.agents, engine.streamingAuthorId);
  const { author, agentById } = authors;
  const view = useViewMode(threadId, useChatViewOffered(context.api));
  const [line, setLine] = useState<string | null>(null);
  const rows = useFeedRows({
    messages: engine.messages,
    agent: author,
    viewMode: view.mode,
    sessionId: threadId,
    forwardedNotes: engine.forwardedNotes,
    agentById,
  });
  const { post } = channel;
  const send = useCallback(
    async (text: string, files: readonly File[] = []) => {
      setLine(null);
      const outcome = await post(text, files);
      // A failed post keeps its text (the composer puts it back) and says why.
      setLine(outcome.ok ? outcome.notice : outcome.error);
      return outcome.ok;
    },
    [post],
  );
  const attachmentsEnabled = useAttachmentsOffered(context.api);
  // A thread's files live in its channel's folder; its deliverables download like any other.
  const { api, services } = context;
  const feedActions = useMemo<Omit<FeedActions, "currentAgentId">>(
    () => ({
      loadMedia: async (attachment) => URL.createObjectURL(await api.fetchChannelMedia(channelId, attachment.path)),
      download: services?.deliverables ? (deliverable) => services.deliverables!.downloadDeliverable(deliverable.id, deliverable.filename) : undefined,
    }),
    [api, services, channelId],
  );
  const { errorLine, onDictationRefusal } = useLineWithDictation(line);
  // A post wakes the agents it mentions: any of the person's agents may be named.
  const mentionables = useMemo(() => context.agents.map((agent) => ({ id: agent.id, name: agent.name })), [context.agents]);
  return (
    <ShellConversation
      context={context}
      target={target}
      engine={engine}
      authors={authors}
      view={view}
      currentAgentId={null}
      feedActions={feedActions}
      data={{ "data-channel": channelId }}
      conversationId={threadId}
      conversationKey={`channel:${channelId}:${threadId}`}
      title={target.title}
      subtitle={target.subtitle}
      rows={rows}
      stop={channel.stop}
      onToggleDetails={context.toggleDetails}
      onRename={context.rename}
      errorLine={errorLine}
      approvals={<ConversationApprovals context={context} kind="channel" id={threadId} belongs={(row) => row.session_id === threadId} />}
      composer={{
        conversationId: threadId,
        draft: { kind: "channel", channelId, threadId },
        send,
        // Posts go over REST: the thread takes one whenever no reply streams.
        canWrite: true,
        stop: channel.stop,
        queue: { chip: engine.chip, add: channel.queue, update: channel.updateChip, cancel: channel.cancelChip },
        mentionables,
        attachmentsEnabled,
        onDictationRefusal,
        restored: engine.restored,
      }}
      below={<TerminalBelow context={context} />}
    />
  );
}
