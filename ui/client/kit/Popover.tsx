import { forwardRef, useEffect, useImperativeHandle, useRef, type HTMLAttributes, type ReactNode, type RefObject } from "react";
import { classes } from "./classes";

export interface PopoverProps extends HTMLAttributes<HTMLDivElement> {
  open: boolean;
  /** Called for a press outside the popover (and outside `anchor`) and for Escape. */
  onClose: () => void;
  /** The control that opens it: a press on it is left to that control. */
  anchor?: RefObject<HTMLElement | null>;
  /** Which side of its positioned parent it opens on. */
  placement?: "below" | "above";
  align?: "start" | "end";
  children: ReactNode;
}

/**
 * A floating surface beside its positioned parent (a menu, a suggestion list, a small form).
 * It does not move focus: the control that owns it decides that.
 */
export const Popover = forwardRef<HTMLDivElement, PopoverProps>(function Popover(
  { open, onClose, anchor, placement = "below", align = "start", className, children, ...rest },
  ref,
) {
  const box = useRef<HTMLDivElement>(null);
  useImperativeHandle(ref, () => box.current as HTMLDivElement, [open]);
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    if (!open) return;
    const onDown = (event: MouseEvent) => {
      const target = event.target as Node;
      if (box.current?.contains(target) || anchor?.current?.contains(target)) return;
      close.current();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close.current();
    };
    document.addEventListener("mousedown", onDown);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onDown);
      document.removeEventListener("keydown", onKey);
    };
  }, [open, anchor]);
  if (!open) return null;
  return (
    <div ref={box} className={classes("kit-popover", `kit-popover--${placement}`, `kit-popover--${align}`, className)} {...rest}>
      {children}
    </div>
  );
});
