import { forwardRef, type ChangeEvent, type InputHTMLAttributes, type ReactNode } from "react";
import { classes } from "./classes";
import { IconCheck } from "./icons";

export interface CheckProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "type"> {
  /** The text beside the control; the control is inside the label, so it names it. */
  label?: ReactNode;
  /** A second line under the label. */
  hint?: ReactNode;
  /** The new state after a change (beside the usual `onChange`). */
  onCheckedChange?: (checked: boolean) => void;
  frameClassName?: string;
}

function changeHandler(onChange: CheckProps["onChange"], onCheckedChange: CheckProps["onCheckedChange"]) {
  return (event: ChangeEvent<HTMLInputElement>) => {
    onChange?.(event);
    onCheckedChange?.(event.target.checked);
  };
}

function Frame({ kind, label, hint, frameClassName, disabled, children }: { kind: string; label?: ReactNode; hint?: ReactNode; frameClassName?: string; disabled?: boolean; children: ReactNode }) {
  // Without a text of its own the control sits inside a label the screen draws.
  const Outer = label === undefined && hint === undefined ? "span" : "label";
  return (
    <Outer className={classes("kit-check", `kit-check--${kind}`, disabled && "is-disabled", frameClassName)}>
      {children}
      {label !== undefined || hint !== undefined ? (
        <span className="kit-check__text">
          {label !== undefined ? <span className="kit-check__label">{label}</span> : null}
          {hint !== undefined ? <span className="kit-check__hint">{hint}</span> : null}
        </span>
      ) : null}
    </Outer>
  );
}

/** A check box: the page's own input, drawn in the look, so forms and labels work as usual. */
export const Checkbox = forwardRef<HTMLInputElement, CheckProps>(function Checkbox(
  { label, hint, onChange, onCheckedChange, frameClassName, className, ...rest },
  ref,
) {
  return (
    <Frame kind="checkbox" label={label} hint={hint} frameClassName={frameClassName} disabled={rest.disabled}>
      <input ref={ref} type="checkbox" className={classes("kit-check__input", className)} onChange={changeHandler(onChange, onCheckedChange)} {...rest} />
      <IconCheck className="kit-check__mark" aria-hidden="true" focusable="false" />
    </Frame>
  );
});

/** An on/off switch that applies at once: a check box read as a switch. */
export const Switch = forwardRef<HTMLInputElement, CheckProps>(function Switch(
  { label, hint, onChange, onCheckedChange, frameClassName, className, ...rest },
  ref,
) {
  return (
    <Frame kind="switch" label={label} hint={hint} frameClassName={frameClassName} disabled={rest.disabled}>
      <input ref={ref} type="checkbox" role="switch" className={classes("kit-check__input", className)} onChange={changeHandler(onChange, onCheckedChange)} {...rest} />
      <span className="kit-check__thumb" aria-hidden="true" />
    </Frame>
  );
});

/** One choice of a group that shares a `name`. */
export const Radio = forwardRef<HTMLInputElement, CheckProps>(function Radio(
  { label, hint, onChange, onCheckedChange, frameClassName, className, ...rest },
  ref,
) {
  return (
    <Frame kind="radio" label={label} hint={hint} frameClassName={frameClassName} disabled={rest.disabled}>
      <input ref={ref} type="radio" className={classes("kit-check__input", className)} onChange={changeHandler(onChange, onCheckedChange)} {...rest} />
      <span className="kit-check__dot" aria-hidden="true" />
    </Frame>
  );
});
