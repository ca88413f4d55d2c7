import { useMemo, useState, type ReactNode } from "react";
import type { ApiClient } from "../api/apiClient";
import { useConversation } from "../conversation/useConversation";
import { ConversationLayout } from "../feed/ConversationLayout";
import type { FeedActions } from "../feed/feedActions";
import { messageFeed } from "../feed/messageFeed";
import type { FeedAuthor, ViewMode } from "../feed/types";
import { useLanguage } from "../i18n/useLanguage";
import { useTranslate } from "../i18n/useTranslate";
import type { Agent } from "../api/types";

export interface ComposerSlotProps {
  conversationId: string;
  send: (text: string) => Promise<boolean>;
  canWrite: boolean;
  busy: boolean;
}

interface DmConversationViewProps {
  api: ApiClient;
  sessionId: string;
  agent: Agent | null;
  title: string;
  subtitle?: string;
  onBack: () => void;
  onToggleDetails: () => void;
  composer: (props: ComposerSlotProps) => ReactNode;
  approvals?: ReactNode;
  below?: ReactNode;
}

/** One direct conversation: the engine's rows through the feed into the conversation layout. */
export function DmConversationView(props: DmConversationViewProps) {
  const { api, sessionId } = props;
  const conversation = useConversation({ convId: sessionId, api });
  const t = useTranslate();
  const { language } = useLanguage();
  const [mode, setMode] = useState<ViewMode>("chat");
  const author: FeedAuthor = useMemo(
    () => ({ id: props.agent?.id ?? "", name: props.agent?.name ?? t("common.brand"), avatar: null }),
    [props.agent, t],
  );
  const actions: FeedActions = useMemo(() => ({ currentAgentId: author.id || null }), [author.id]);
  const rows = useMemo(
    () =>
      messageFeed({
        messages: conversation.messages,
        agent: author,
        viewMode: mode,
        sessionId,
        forwardedNotes: conversation.forwardedNotes,
        affordances: { workSession: false, reply: false, discard: false },
        t,
        language,
        now: Date.now(),
        agentById: () => null,
      }),
    [conversation.messages, conversation.forwardedNotes, author, mode, sessionId, t, language],
  );
  const streaming = conversation.streaming
    ? {
        author,
        text: conversation.streamingText,
        blocks: conversation.streamingBlocks,
        declined: conversation.declined,
        pendingStop: conversation.pendingStop,
        step: conversation.step,
      }
    : null;
  const composerProps: ComposerSlotProps = {
    conversationId: sessionId,
    send: conversation.send,
    canWrite: conversation.canWrite,
    busy: conversation.streaming,
  };
  return (
    <div className="shell-target" data-conversation={sessionId} data-history-loaded={String(conversation.historyLoaded)}>
      <ConversationLayout
        conversationId={sessionId}
        conversationKey={`dm:${sessionId}`}
        historyLoaded={conversation.historyLoaded}
        title={props.title}
        subtitle={props.subtitle}
        onBack={props.onBack}
        rows={rows}
        streaming={streaming}
        phase={conversation.phase}
        actions={actions}
        hasMore={conversation.hasMore}
        loadOlder={conversation.loadOlder}
        stop={conversation.stop}
        chatView={{ mode, onToggle: () => setMode(mode === "chat" ? "transcript" : "chat") }}
        onToggleDetails={props.onToggleDetails}
        approvals={props.approvals}
        composer={props.composer(composerProps)}
      />
      {props.below}
    </div>
  );
}
