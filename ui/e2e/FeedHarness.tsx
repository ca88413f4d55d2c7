// The feed of one conversation for the browser and real-window tests only: the
// engine's rows through the feed assembly into the conversation layout, with a
// plain text box in the composer slot. The web shell mounts the same layout.
import { useMemo, useState } from "react";
import { apiClient } from "../client/api/apiClient";
import { useConversation } from "../client/conversation/useConversation";
import { ConversationLayout } from "../client/feed/ConversationLayout";
import type { FeedActions } from "../client/feed/feedActions";
import { messageFeed } from "../client/feed/messageFeed";
import type { FeedAuthor } from "../client/feed/types";
import { useMinuteClock } from "../client/feed/useMinuteClock";
import { useViewMode } from "../client/feed/viewMode";
import { useLanguage } from "../client/i18n/useLanguage";
import { useTranslate } from "../client/i18n/useTranslate";

const AGENT: FeedAuthor = { id: "agent-ovra", name: "Ovra", avatar: null };
const ACTIONS: FeedActions = { currentAgentId: AGENT.id };

export function FeedHarness({ convId }: { convId: string }) {
  const conversation = useConversation({ convId, api: apiClient });
  const t = useTranslate();
  const { language } = useLanguage();
  const view = useViewMode(convId, true);
  const mode = view.mode;
  const now = useMinuteClock();
  const [draft, setDraft] = useState("");
  const rows = useMemo(
    () =>
      messageFeed({
        messages: conversation.messages,
        agent: AGENT,
        viewMode: mode,
        sessionId: convId,
        forwardedNotes: conversation.forwardedNotes,
        affordances: { workSession: false, reply: false, discard: false },
        t,
        language,
        now,
        agentById: () => null,
      }),
    [conversation.messages, conversation.forwardedNotes, mode, convId, t, language, now],
  );
  const streaming = conversation.streaming
    ? {
        author: AGENT,
        text: conversation.streamingText,
        blocks: conversation.streamingBlocks,
        declined: conversation.declined,
        pendingStop: conversation.pendingStop,
        step: conversation.step,
      }
    : null;
  return (
    <div id="feed-harness" style={{ height: "100vh" }} data-connected={String(conversation.canWrite)}>
      <ConversationLayout
        conversationId={convId}
        conversationKey={`dm:${convId}`}
        historyLoaded={conversation.historyLoaded}
        title={convId}
        rows={rows}
        streaming={streaming}
        phase={conversation.phase}
        actions={ACTIONS}
        hasMore={conversation.hasMore}
        loadOlder={conversation.loadOlder}
        stop={conversation.stop}
        chatView={view.onToggle ? { mode, onToggle: view.onToggle } : null}
        composer={
          <form
            onSubmit={(event) => {
              event.preventDefault();
              if (draft.trim() === "") return;
              void conversation.send(draft);
              setDraft("");
            }}
          >
            <textarea id="draft" value={draft} onChange={(event) => setDraft(event.target.value)} />
            <button id="send" type="submit">
              Send
            </button>
          </form>
        }
      />
    </div>
  );
}
