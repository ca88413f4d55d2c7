import { forwardRef, type InputHTMLAttributes, type ReactNode, type TextareaHTMLAttributes } from "react";
import { classes } from "./classes";

interface FieldFrameProps {
  /** The visible label; the control is inside it, so it names the control. */
  label?: ReactNode;
  /** A line under the control. */
  hint?: ReactNode;
  /** Drawn as invalid (aria-invalid and "is-invalid"). */
  invalid?: boolean;
  /** Classes of the label that frames the control. */
  fieldClassName?: string;
}

/** The label, control and hint of a form field; a control without label or hint stands alone. */
export function FieldFrame({ label, hint, fieldClassName, children }: FieldFrameProps & { children: ReactNode }) {
  if (label === undefined && hint === undefined) return <>{children}</>;
  return (
    <label className={classes("kit-field", fieldClassName)}>
      {label !== undefined ? <span className="kit-field__label">{label}</span> : null}
      {children}
      {hint !== undefined ? <span className="kit-field__hint">{hint}</span> : null}
    </label>
  );
}

export type TextFieldProps = InputHTMLAttributes<HTMLInputElement> & FieldFrameProps;

/** A one-line text input (also for passwords, numbers, times and searches). */
export const TextField = forwardRef<HTMLInputElement, TextFieldProps>(function TextField(
  { label, hint, invalid, fieldClassName, className, type = "text", ...rest },
  ref,
) {
  return (
    <FieldFrame label={label} hint={hint} fieldClassName={fieldClassName}>
      <input ref={ref} type={type} className={classes("kit-input", invalid && "is-invalid", className)} aria-invalid={invalid || undefined} {...rest} />
    </FieldFrame>
  );
});

export type TextAreaProps = TextareaHTMLAttributes<HTMLTextAreaElement> & FieldFrameProps;

/** A text area of several lines. */
export const TextArea = forwardRef<HTMLTextAreaElement, TextAreaProps>(function TextArea(
  { label, hint, invalid, fieldClassName, className, ...rest },
  ref,
) {
  return (
    <FieldFrame label={label} hint={hint} fieldClassName={fieldClassName}>
      <textarea ref={ref} className={classes("kit-input", "kit-input--area", invalid && "is-invalid", className)} aria-invalid={invalid || undefined} {...rest} />
    </FieldFrame>
  );
});
