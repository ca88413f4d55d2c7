import type { ReactNode } from "react";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, Dialog } from "../kit";

export interface FormDialogProps {
  title: string;
  onClose: () => void;
  onSave: () => void;
  saveLabel?: string;
  busy?: boolean;
  /** The save button stays off, say while a required field is empty. */
  disabled?: boolean;
  /** What went wrong with the last try, above the fields; the fields keep their input. */
  problem: string | null;
  children: ReactNode;
}

/** A form in a dialog: its fields, the last problem, Cancel and the saving button; Enter saves. */
export function FormDialog({ title, onClose, onSave, saveLabel = "Save", busy = false, disabled = false, problem, children }: FormDialogProps) {
  const translate = useTranslate();
  const save = () => {
    if (!busy && !disabled) onSave();
  };
  return (
    <Dialog
      title={title}
      closeLabel={translate("common.close")}
      onClose={onClose}
      footer={
        <Actions>
          <Button variant="quiet" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" busy={busy} disabled={busy || disabled} onClick={save}>
            {saveLabel}
          </Button>
        </Actions>
      }
    >
      <form
        className="prices-form"
        onSubmit={(event) => {
          event.preventDefault();
          save();
        }}
      >
        {problem !== null ? (
          <p role="alert" className="usage-line usage-line--error">
            {problem}
          </p>
        ) : null}
        {children}
      </form>
    </Dialog>
  );
}
