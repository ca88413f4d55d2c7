// A bare view of the conversation engine for the browser and real-window tests only:
// the stored rows, the streaming turn, the busy line and a draft with a send button.
// The real screens draw all of this properly; this shows what the tests look at.
import { useEffect, useRef, useState } from "react";
import { apiClient } from "../client/api/apiClient";
import { planSubmit } from "../client/conversation/submitPlan";
import { useConversation } from "../client/conversation/useConversation";
import { usePhaseBar } from "../client/conversation/usePhaseBar";

export function ConversationHarness({ convId }: { convId: string }) {
  const conversation = useConversation({ convId, api: apiClient });
  const [draft, setDraft] = useState("");
  const [result, setResult] = useState("");
  const bar = usePhaseBar(conversation.phase);
  const draftRef = useRef(draft);
  draftRef.current = draft;

  // What did not get through comes back, but never over something typed since.
  const restored = conversation.restored;
  useEffect(() => {
    if (restored && draftRef.current.trim() === "") setDraft(restored.text);
  }, [restored]);

  const submit = async () => {
    const plan = planSubmit(draft, [], null, {
      streaming: conversation.streaming,
      phase: conversation.phase,
      checkFiles: true,
    });
    if (plan.kind === "refuse") return setResult(`refused ${plan.reason}`);
    if (plan.kind === "queue") return conversation.queue(plan.text, "on_complete", plan.replyTo);
    setDraft("");
    setResult("sending");
    setResult((await conversation.send(plan.text)) ? "sent" : "failed");
  };

  return (
    <section
      id="conversation"
      data-connected={String(conversation.canWrite)}
      data-streaming={String(conversation.streaming)}
      data-history-loaded={String(conversation.historyLoaded)}
      data-phase={conversation.phase?.stage ?? ""}
    >
      <ol id="messages">
        {conversation.messages.map((message) => (
          <li key={message.id ?? message.client_id} data-role={message.role} data-id={message.id ?? ""}>
            {message.content}
          </li>
        ))}
      </ol>
      <p id="streaming">{conversation.streamingText}</p>
      <p id="phase">{bar ? (bar.key ?? bar.detail) : ""}</p>
      <textarea id="draft" value={draft} onChange={(event) => setDraft(event.target.value)} />
      <button id="send" type="button" onClick={() => void submit()}>
        Send
      </button>
      <p id="send-result">{result}</p>
    </section>
  );
}
