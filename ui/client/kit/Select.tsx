import { forwardRef, type SelectHTMLAttributes } from "react";
import { classes } from "./classes";
import { FieldFrame } from "./Field";
import { IconChevronDown } from "./icons";

export type SelectProps = SelectHTMLAttributes<HTMLSelectElement> & {
  label?: React.ReactNode;
  hint?: React.ReactNode;
  fieldClassName?: string;
};

/** A drop-down choice: the page's own select, drawn in the look, with its options as children. */
export const Select = forwardRef<HTMLSelectElement, SelectProps>(function Select({ label, hint, fieldClassName, className, ...rest }, ref) {
  return (
    <FieldFrame label={label} hint={hint} fieldClassName={fieldClassName}>
      <span className={classes("kit-select", rest.disabled && "is-disabled")}>
        <select ref={ref} className={classes("kit-select__control", className)} {...rest} />
        <IconChevronDown className="kit-icon kit-select__chevron" aria-hidden="true" focusable="false" />
      </span>
    </FieldFrame>
  );
});
