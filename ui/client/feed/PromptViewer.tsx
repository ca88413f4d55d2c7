import { useEffect, useState } from "react";
import { useTranslate } from "../i18n/useTranslate";
import { Modal } from "../kit/Modal";
import { useService } from "../services/useServices";
import { readPrompt, type CapturedPrompt } from "./promptText";
import { Button } from "../kit";

/** What the model was sent for one message; an empty note when nothing was captured or it cannot be read. */
export function PromptViewer({ sessionId, messageId, onClose }: { sessionId: string; messageId: number; onClose: () => void }) {
  const t = useTranslate();
  const prompts = useService("prompts");
  const [state, setState] = useState<{ loading: boolean; prompt: CapturedPrompt | null }>({ loading: true, prompt: null });
  useEffect(() => {
    let live = true;
    if (!prompts) return;
    prompts.getMessagePrompt(sessionId, messageId).then(
      (reply: unknown) => live && setState({ loading: false, prompt: readPrompt(reply) }),
      () => live && setState({ loading: false, prompt: null }),
    );
    return () => {
      live = false;
    };
  }, [prompts, sessionId, messageId]);
  const prompt = state.prompt;
  return (
    <Modal title={t("panel.prompt.title")} onClose={onClose} className="prompt-viewer">
      {state.loading ? (
        <div className="prompt-viewer__loading">{t("common.loading")}</div>
      ) : !prompt ? (
        <div className="prompt-viewer__none">{t("panel.prompt.none")}</div>
      ) : (
        <>
          <div className="prompt-viewer__summary">
            {prompt.model} · {t("panel.prompt.rounds", { count: prompt.rounds.length })} · {t("panel.prompt.tools", { count: prompt.tools.length })}
          </div>
          {prompt.rounds.map((round, index) => (
            <details key={index} className="prompt-round" open={index === 0}>
              <summary>
                {t("panel.prompt.round", { n: index + 1, number: index + 1 })}
                {round.reissued ? ` ${t("panel.prompt.reissued")}` : ""}
              </summary>
              {round.messages.map((message, at) => (
                <div key={at} className={`role-${message.role || "unknown"}`}>
                  <div className="role-label">{message.role}</div>
                  <pre className="prompt-message">{message.content}</pre>
                </div>
              ))}
            </details>
          ))}
          {prompt.tools.length > 0 ? (
            <details className="prompt-tools">
              <summary>{t("panel.prompt.toolsList")}</summary>
              <pre>{JSON.stringify(prompt.tools, null, 2)}</pre>
            </details>
          ) : null}
          <Button onClick={() => void navigator.clipboard?.writeText(JSON.stringify(prompt.raw, null, 2))}>
            {t("panel.prompt.copy")}
          </Button>
        </>
      )}
      <Button onClick={onClose}>
        {t("common.close")}
      </Button>
    </Modal>
  );
}
