import { useMemo } from "react";
import { agentDmMaySend, agentDmView } from "../conversation/agentDm";
import { useConversation } from "../conversation/useConversation";
import { useViewMode } from "../feed/viewMode";
import { useTranslate } from "../i18n/useTranslate";
import { feedAuthor, ShellConversation, useAuthors, useChatViewOffered, useFeedRows, useLineWithDictation } from "./conversationParts";
import type { TargetContext, TargetOf } from "./shellTargets";

/** Two agents talking to each other; the person may speak up between their turns. */
export function AgentDmConversationView({ target, context }: { target: TargetOf<"agent_dm">; context: TargetContext }) {
  const { sessionId, agentA, agentB } = target;
  const t = useTranslate();
  const brand = t("common.brand");
  const engine = useConversation({ convId: sessionId, api: context.api });
  const authors = useAuthors(context.agents, agentA);
  const { author, agentById } = authors;
  const shown = agentDmView({
    sessionId,
    title: target.title,
    agents: [agentA, agentB].map((id) => feedAuthor(context.agents.find((agent) => agent.id === id), brand)).map((agent) => ({ id: agent.id ?? "", name: agent.name })),
  });
  const view = useViewMode(sessionId, useChatViewOffered(context.api));
  const rows = useFeedRows({
    messages: engine.messages,
    agent: author,
    viewMode: view.mode,
    sessionId,
    forwardedNotes: engine.forwardedNotes,
    agentById,
  });
  // A refusal shows under the composer; the engine gives the refused text back to the draft.
  const { errorLine, onDictationRefusal } = useLineWithDictation(engine.attachmentError, engine.refusal?.seq);
  const { agents: everyAgent } = context;
  const mentionables = useMemo(
    () => [agentA, agentB].map((id) => ({ id, name: feedAuthor(everyAgent.find((agent) => agent.id === id), brand).name })),
    [agentA, agentB, everyAgent, brand],
  );
  return (
    <ShellConversation
      context={context}
      target={target}
      engine={engine}
      authors={authors}
      view={view}
      currentAgentId={null}
      data={{ "data-kind": "agent_dm" }}
      conversationId={sessionId}
      conversationKey={`agent_dm:${sessionId}`}
      title={shown.title}
      subtitle={target.subtitle || t(shown.subtitleKey)}
      rows={rows}
      errorLine={errorLine}
      composer={{
        conversationId: sessionId,
        draft: { kind: "agent_dm", sessionId },
        // Between agents nothing goes out while one of them is answering.
        send: async (text) => agentDmMaySend(text, engine.streaming) && engine.send(text),
        // While an agent answers the composer is busy (it offers Stop and holds the text);
        // it is not offline, which would tell the person the connection is gone.
        canWrite: engine.canWrite,
        stop: engine.stop,
        // Both agents may be named; files do not go between agents.
        mentionables,
        attachmentsEnabled: shown.attachments,
        onDictationRefusal,
        restored: engine.restored,
      }}
    />
  );
}
