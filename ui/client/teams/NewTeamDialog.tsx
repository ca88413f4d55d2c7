import { useRef, useState, type KeyboardEvent } from "react";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, Dialog, TextField } from "../kit";
import { isPlainObject } from "../kit/isPlainObject";
import { failureText, teamsChanged } from "./teamData";

export interface NewTeamDialogProps {
  /** A team without an owner, which only an administrator makes. */
  ownerless: boolean;
  onClose: () => void;
  onCreated: (teamId: string) => void;
}

/** Names a new team. Enter in the name creates it; a held key or a second press while it is being made does nothing. */
export function NewTeamDialog({ ownerless, onClose, onCreated }: NewTeamDialogProps) {
  const t = useTranslate();
  const [name, setName] = useState("");
  const [creating, setCreating] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const busy = useRef(false);
  const open = useRef(true);

  const create = async () => {
    const trimmed = name.trim();
    if (trimmed === "" || busy.current) return;
    busy.current = true;
    setCreating(true);
    setError(null);
    try {
      const answer = await (ownerless ? apiClient.createTeam(trimmed) : apiClient.teams.create(trimmed));
      if (!open.current) return;
      teamsChanged();
      const id = isPlainObject(answer) && typeof answer.id === "string" ? answer.id : null;
      if (id) onCreated(id);
      else onClose();
    } catch (failure) {
      if (open.current) setError(failureText(failure, t("teams.new.failed")));
    } finally {
      busy.current = false;
      if (open.current) setCreating(false);
    }
  };
  const close = () => {
    open.current = false;
    onClose();
  };
  // A key held down repeats: neither a repeated Enter nor a repeated Escape acts again.
  const ignoreRepeats = (event: KeyboardEvent) => {
    if (event.repeat && (event.key === "Enter" || event.key === "Escape")) {
      event.preventDefault();
      event.stopPropagation();
    }
  };

  return (
    <Dialog
      title={ownerless ? t("teams.page.ownerlessCreate") : t("teams.new.title")}
      closeLabel={t("teams.common.close")}
      onClose={close}
      className="new-team-dialog"
      footer={
        <Actions>
          <Button variant="quiet" onClick={close}>
            {t("teams.common.cancel")}
          </Button>
          <Button variant="primary" disabled={name.trim() === "" || creating} busy={creating} onClick={() => void create()}>
            {creating ? t("teams.new.creating") : t("teams.new.create")}
          </Button>
        </Actions>
      }
    >
      <div onKeyDownCapture={ignoreRepeats} className="new-team-dialog__body">
        <TextField
          label={t("teams.new.name")}
          hint={t("teams.new.nameHint")}
          value={name}
          autoFocus
          maxLength={120}
          onChange={(event) => setName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && !event.repeat) {
              event.preventDefault();
              void create();
            }
          }}
        />
        {ownerless ? (
          <p className="settings-hint">{t("teams.settings.needsOwner")}</p>
        ) : (
          <ul className="new-team-dialog__facts">
            {(["owns", "plan", "next"] as const).map((fact) => (
              <li key={fact}>
                <strong>{t(`teams.new.${fact}.lead`)}</strong> {t(`teams.new.${fact}.rest`)}
              </li>
            ))}
          </ul>
        )}
        {error !== null ? (
          <p role="alert" className="team-dialog__error">
            {error}
          </p>
        ) : null}
      </div>
    </Dialog>
  );
}
