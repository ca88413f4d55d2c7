import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useId,
  useRef,
  useState,
  type ButtonHTMLAttributes,
  type KeyboardEvent,
  type ReactNode,
} from "react";
import { Button, IconButton, type ButtonVariant } from "./Button";
import { classes } from "./classes";
import type { IconComponent } from "./icons";
import { Popover } from "./Popover";

const MenuClose = createContext<(() => void) | null>(null);

export interface MenuProps {
  /** The button's accessible name (and its tooltip when it shows only an icon). */
  label: string;
  /** The button's icon; without `text` the button is the icon alone. */
  icon?: IconComponent;
  /** The button's visible text. */
  text?: ReactNode;
  variant?: ButtonVariant;
  buttonClassName?: string;
  className?: string;
  listClassName?: string;
  placement?: "below" | "above";
  align?: "start" | "end";
  /** Told when the menu opens or closes (to reset a second step, say). */
  onOpenChange?: (open: boolean) => void;
  disabled?: boolean;
  children: ReactNode;
}

const ITEMS = '[role^="menuitem"]:not([disabled])';

/**
 * A button with a menu of actions. The arrow keys, Home and End move between the items,
 * Escape closes it and gives focus back to its button, a press outside or Tab closes it.
 */
export function Menu({
  label,
  icon,
  text,
  variant,
  buttonClassName,
  className,
  listClassName,
  placement = "below",
  align = "start",
  onOpenChange,
  disabled,
  children,
}: MenuProps) {
  const [open, setOpenState] = useState(false);
  const trigger = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const wanted = useRef<"first" | "last">("first");
  const id = useId();
  const changed = useRef(onOpenChange);
  changed.current = onOpenChange;
  const setOpen = useCallback((next: boolean) => {
    setOpenState(next);
    changed.current?.(next);
  }, []);
  const close = useCallback(
    (refocus = true) => {
      setOpen(false);
      if (refocus) trigger.current?.focus();
    },
    [setOpen],
  );
  const items = () => [...(list.current?.querySelectorAll<HTMLElement>(ITEMS) ?? [])];

  // Whenever the menu shows and focus is not on one of its items (it just opened, or an
  // item that leads to a second step went away), focus moves to its first (or last) item.
  useEffect(() => {
    if (!open || !list.current) return;
    if (list.current.contains(document.activeElement) && document.activeElement !== list.current) return;
    const all = items();
    (wanted.current === "last" ? all[all.length - 1] : all[0])?.focus();
    wanted.current = "first";
  });

  const onTriggerKey = (event: KeyboardEvent) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      wanted.current = event.key === "ArrowUp" ? "last" : "first";
      setOpen(true);
    }
  };
  const onListKey = (event: KeyboardEvent) => {
    const all = items();
    const at = all.indexOf(document.activeElement as HTMLElement);
    const move = (to: number) => {
      event.preventDefault();
      all[(to + all.length) % all.length]?.focus();
    };
    if (event.key === "ArrowDown") move(at + 1);
    else if (event.key === "ArrowUp") move(at < 0 ? -1 : at - 1);
    else if (event.key === "Home") move(0);
    else if (event.key === "End") move(-1);
    else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      close();
    } else if (event.key === "Tab") close(false);
  };

  const buttonProps = {
    ref: trigger,
    id: `${id}button`,
    "aria-haspopup": "menu" as const,
    "aria-expanded": open,
    "aria-controls": open ? id : undefined,
    disabled,
    onClick: () => setOpen(!open),
    onKeyDown: onTriggerKey,
  };
  return (
    <div className={classes("kit-menu", open && "is-open", className)}>
      {text === undefined && icon ? (
        <IconButton {...buttonProps} icon={icon} label={label} variant={variant} className={buttonClassName} />
      ) : (
        <Button {...buttonProps} icon={icon} variant={variant} aria-label={text === undefined ? label : undefined} className={buttonClassName}>
          {text ?? label}
        </Button>
      )}
      <Popover
        ref={list}
        open={open}
        onClose={() => close(false)}
        anchor={trigger}
        placement={placement}
        align={align}
        className={classes("kit-menu__list", listClassName)}
        role="menu"
        id={id}
        aria-labelledby={`${id}button`}
        onKeyDown={onListKey}
      >
        <MenuClose.Provider value={close}>{children}</MenuClose.Provider>
      </Popover>
    </div>
  );
}

export interface MenuItemProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "onSelect"> {
  onSelect: () => void;
  /** A second line under the label. */
  hint?: ReactNode;
  icon?: IconComponent;
  danger?: boolean;
  /** A choice among several: drawn with its check and read as a radio item. */
  checked?: boolean;
  /** The menu stays open after this item (it leads to a second step). */
  keepOpen?: boolean;
}

/** One action of a `Menu`; choosing it closes the menu unless `keepOpen`. */
export function MenuItem({ onSelect, hint, icon: Icon, danger, checked, keepOpen, className, children, ...rest }: MenuItemProps) {
  const close = useContext(MenuClose);
  return (
    <button
      type="button"
      role={checked === undefined ? "menuitem" : "menuitemradio"}
      aria-checked={checked}
      tabIndex={-1}
      className={classes("kit-menu__item", Icon && "kit-menu__item--icon", danger && "kit-menu__item--danger", checked && "is-active", className)}
      onClick={() => {
        if (!keepOpen) close?.();
        onSelect();
      }}
      {...rest}
    >
      {Icon ? <Icon className="kit-icon" aria-hidden="true" focusable="false" /> : null}
      {children}
      {hint ? <span className="kit-menu__hint">{hint}</span> : null}
    </button>
  );
}

/** A heading inside a menu (the step a second list belongs to). */
export function MenuLabel({ children }: { children: ReactNode }) {
  return (
    <p className="kit-menu__heading" role="presentation">
      {children}
    </p>
  );
}
