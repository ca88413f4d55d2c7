import { useState } from "react";
import { useTranslate } from "../i18n/useTranslate";
import { isPlainObject } from "../kit/isPlainObject";
import { Modal } from "../kit/Modal";
import { useService } from "../services/useServices";
import { Button, TextArea } from "../kit";

type Outcome = { kind: "saved"; path: string; withPrompt: boolean } | { kind: "failed"; message: string } | null;

/** Two questions about what went wrong, saved with the conversation for whoever looks into it. */
export function IncidentReport({ sessionId, onClose }: { sessionId: string; onClose: () => void }) {
  const t = useTranslate();
  const incidents = useService("incidents");
  const [note, setNote] = useState("");
  const [expected, setExpected] = useState("");
  const [saving, setSaving] = useState(false);
  const [outcome, setOutcome] = useState<Outcome>(null);
  const filled = note.trim() !== "" || expected.trim() !== "";
  const save = () => {
    if (!incidents || !filled || saving) return;
    setSaving(true);
    incidents.reportIncident(sessionId, { note: note.trim(), expected: expected.trim() }).then(
      (reply: unknown) => {
        const body = isPlainObject(reply) ? reply : {};
        const path = typeof body.path === "string" ? body.path : "";
        setOutcome({ kind: "saved", path, withPrompt: body.prompt_snapshot !== false && body.has_prompt !== false });
        setSaving(false);
      },
      (error: unknown) => {
        setOutcome({ kind: "failed", message: error instanceof Error ? error.message : String(error) });
        setSaving(false);
      },
    );
  };
  return (
    <Modal title={t("conversation.incident.title")} onClose={onClose} className="incident-report">
      <p className="incident-report__desc">{t("conversation.incident.desc")}</p>
      <label className="incident-report__field">
        {t("conversation.incident.whatWrong")}
        <TextArea value={note} placeholder={t("conversation.incident.whatWrongHint")} onChange={(event) => setNote(event.target.value)} />
      </label>
      <label className="incident-report__field">
        {t("conversation.incident.expected")}
        <TextArea value={expected} placeholder={t("conversation.incident.expectedHint")} onChange={(event) => setExpected(event.target.value)} />
      </label>
      {outcome?.kind === "saved" ? (
        <div className="incident-report__saved" role="status">
          <code>{outcome.path}</code> {outcome.withPrompt ? t("conversation.incident.savedWithPrompt") : t("conversation.incident.savedNoPrompt")}
        </div>
      ) : null}
      {outcome?.kind === "failed" ? <div className="incident-report__error" role="alert">{outcome.message}</div> : null}
      <div className="incident-report__actions">
        <Button onClick={onClose}>
          {t("common.close")}
        </Button>
        <Button className="kit-btn--primary" disabled={!filled || saving || outcome?.kind === "saved"} onClick={save}>
          {t("conversation.incident.save")}
        </Button>
      </div>
    </Modal>
  );
}
