import { useState } from "react";
import type { QueuedChip, QueueWhen } from "../conversation/types";
import { useTranslate } from "../i18n/useTranslate";
import { Button, IconButton, IconClose, Select, TextField } from "../kit";

/** The message waiting to land: its text (edited in place), when it lands, and cancel. */
export function QueuedChipView({
  chip,
  onUpdate,
  onCancel,
}: {
  chip: QueuedChip;
  onUpdate(patch: Partial<Pick<QueuedChip, "text" | "when">>): void;
  onCancel(): void;
}) {
  const t = useTranslate();
  const [editing, setEditing] = useState<string | null>(null);
  const save = () => {
    if (editing !== null && editing.trim() !== "" && editing !== chip.text) onUpdate({ text: editing });
    setEditing(null);
  };
  return (
    <div
      className="shell-queued"
      title={t(chip.when === "next" ? "shell.composer.queuedNext" : "shell.composer.queuedOnComplete")}
    >
      {editing === null ? (
        <Button className="shell-queued__text" title={t("shell.composer.clickToEdit")} onClick={() => setEditing(chip.text)}>
          {chip.text}
        </Button>
      ) : (
        <TextField
          className="shell-queued__edit"
          autoFocus
          value={editing}
          onChange={(event) => setEditing(event.target.value)}
          onBlur={save}
          onKeyDown={(event) => {
            if (event.key === "Enter") save();
            if (event.key === "Escape") setEditing(null);
          }}
        />
      )}
      <Select
        className="shell-queued__when"
        aria-label={t("shell.composer.whenLands")}
        value={chip.when}
        onChange={(event) => onUpdate({ when: event.target.value as QueueWhen })}
      >
        <option value="on_complete">{t("shell.composer.afterFinishes")}</option>
        <option value="next">{t("shell.composer.afterStep")}</option>
      </Select>
      <IconButton icon={IconClose} className="shell-queued__cancel" label={t("shell.composer.cancelQueued")} onClick={onCancel} />
    </div>
  );
}
