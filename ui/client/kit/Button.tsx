import { forwardRef, type ButtonHTMLAttributes, type ReactNode } from "react";
import type { IconComponent } from "./icons";
import { classes } from "./classes";

export type ButtonVariant = "primary" | "secondary" | "quiet" | "danger";
export type ButtonSize = "small" | "medium";

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  /** primary: the one action of a view; secondary (default): others; quiet: text-like; danger: destroys. */
  variant?: ButtonVariant;
  size?: ButtonSize;
  /** An icon drawn before the text. */
  icon?: IconComponent;
  /** Shown pressed or chosen ("is-active"). */
  active?: boolean;
  /** Work it started is running ("is-busy"); the button stays as it is otherwise. */
  busy?: boolean;
  children?: ReactNode;
}

/** A text button; `type` is "button" unless given, so it never submits a form by accident. */
export const Button = forwardRef<HTMLButtonElement, ButtonProps>(function Button(
  { variant = "secondary", size = "medium", icon: Icon, active, busy, className, type = "button", children, ...rest },
  ref,
) {
  return (
    <button
      ref={ref}
      type={type}
      className={classes("kit-button", `kit-button--${variant}`, size === "small" && "kit-button--small", active && "is-active", busy && "is-busy", className)}
      aria-busy={busy || undefined}
      {...rest}
    >
      {Icon ? <Icon className="kit-icon" aria-hidden="true" focusable="false" /> : null}
      {children}
    </button>
  );
});

export interface IconButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "children"> {
  icon: IconComponent;
  /** What the button does, for screen readers and as its tooltip. */
  label: string;
  variant?: ButtonVariant;
  size?: ButtonSize;
  /** A toggle's state: sets aria-pressed and "is-active". */
  pressed?: boolean;
  /** A small count or dot drawn over the icon. */
  badge?: ReactNode;
}

/** A button drawn as an icon alone; `label` is its accessible name and tooltip. */
export const IconButton = forwardRef<HTMLButtonElement, IconButtonProps>(function IconButton(
  { icon: Icon, label, variant = "quiet", size = "medium", pressed, badge, className, type = "button", title, ...rest },
  ref,
) {
  return (
    <button
      ref={ref}
      type={type}
      className={classes("kit-icon-button", `kit-icon-button--${variant}`, size === "small" && "kit-icon-button--small", pressed && "is-active", className)}
      aria-label={label}
      title={title ?? label}
      aria-pressed={pressed}
      {...rest}
    >
      <Icon className="kit-icon" aria-hidden="true" focusable="false" />
      {badge !== undefined && badge !== null && badge !== false ? <span className="kit-icon-button__badge">{badge}</span> : null}
    </button>
  );
});

/** A row of buttons with the look's gap between them, wrapping when narrow. */
export function Actions({ children, align = "end", className }: { children: ReactNode; align?: "start" | "end" | "between"; className?: string }) {
  return <div className={classes("kit-actions", `kit-actions--${align}`, className)}>{children}</div>;
}

export interface ItemButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  /** The row is the one shown or chosen ("is-selected"). */
  selected?: boolean;
  children?: ReactNode;
}

/**
 * A whole row that acts as one button: a rail entry, a list row, a file. It draws only its
 * hover, selection and focus; the screen's own class lays out what is inside.
 */
export const ItemButton = forwardRef<HTMLButtonElement, ItemButtonProps>(function ItemButton(
  { selected, className, type = "button", children, ...rest },
  ref,
) {
  return (
    <button ref={ref} type={type} className={classes("kit-item", selected && "is-selected", className)} {...rest}>
      {children}
    </button>
  );
});
