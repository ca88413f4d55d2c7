import { useCallback, useMemo, useState } from "react";
import { useWorkSession } from "../conversation/useWorkSession";
import { useViewMode } from "../feed/viewMode";
import { useTranslate } from "../i18n/useTranslate";
import { ShellConversation, useAuthors, useChatViewOffered, useFeedRows, useLineWithDictation } from "./conversationParts";
import type { TargetContext, TargetOf } from "./shellTargets";
import { workTranscriptRows } from "./workRows";
import { Button } from "../kit";

/** The transcript of work an agent does on an assignment; writing steers the work. */
export function WorkSessionView({ target, context }: { target: TargetOf<"work">; context: TargetContext }) {
  const { sessionId } = target;
  const t = useTranslate();
  const work = useWorkSession(sessionId, context.api, t);
  const { engine, record } = work;
  const agentId = typeof record?.agent_id === "string" ? record.agent_id : null;
  const authors = useAuthors(context.agents, agentId);
  const { author, agentById } = authors;
  const view = useViewMode(sessionId, useChatViewOffered(context.api));
  const [note, setNote] = useState<string | null>(null);
  const feed = useFeedRows({
    messages: engine.messages,
    agent: author,
    viewMode: view.mode,
    sessionId,
    agentById,
  });
  const delegatedBy = record?.metadata?.delegated_by ?? null;
  const rows = useMemo(
    () => workTranscriptRows(feed, { messages: engine.messages, hasOlder: engine.hasMore, agentId, delegatedBy, agentById, agent: author, t }),
    [feed, engine.messages, engine.hasMore, agentId, delegatedBy, agentById, author, t],
  );
  const { steer } = work;
  const send = useCallback(
    async (text: string) => {
      setNote(null);
      const outcome = await steer(text);
      if (outcome.sent) return true;
      if (outcome.note) setNote(outcome.note);
      // Only a steer that should be tried again keeps its text in the draft.
      return !outcome.giveBack;
    },
    [steer],
  );
  const metadata = record?.metadata ?? {};
  const reportBack = metadata.report_back_to;
  const { errorLine, onDictationRefusal } = useLineWithDictation(note);
  return (
    <ShellConversation
      context={context}
      target={target}
      engine={engine}
      authors={authors}
      view={view}
      currentAgentId={agentId}
      data={{ "data-kind": "work" }}
      conversationId={sessionId}
      conversationKey={`work:${sessionId}`}
      title={target.title || record?.title || t("conversation.ws.title")}
      subtitle={work.subtitle}
      rows={rows}
      stop={work.stop}
      errorLine={errorLine}
      composer={{
        conversationId: sessionId,
        draft: { kind: "work", sessionId },
        send,
        canWrite: true,
        // Steering has no files, no mentions and no queue: a turn in flight is stopped first.
        stop: work.stop,
        onDictationRefusal,
      }}
      below={
        metadata.reported_error || reportBack ? (
          <footer className="shell-work-footer">
            {metadata.reported_error ? <p className="shell-work-footer__error">{t("conversation.ws.couldNotFinish", { error: metadata.reported_error })}</p> : null}
            {reportBack ? (
              <Button title={t("conversation.ws.reportedBackTitle")} onClick={() => context.openSession(reportBack)}>
                {metadata.report_back_title ? t("conversation.ws.reportedBackTo", { title: metadata.report_back_title }) : t("conversation.ws.reportedBack")}
              </Button>
            ) : null}
          </footer>
        ) : null
      }
    />
  );
}
