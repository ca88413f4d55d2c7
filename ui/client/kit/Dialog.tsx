import { useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { IconButton } from "./Button";
import { classes } from "./classes";
import { IconClose } from "./icons";
import { useFocusTrap } from "./useFocusTrap";

export interface DialogProps {
  /** The dialog's name: its heading, and what a screen reader announces. */
  title: string;
  onClose: () => void;
  children: ReactNode;
  /** Buttons under the body, which stay in view while the body scrolls. */
  footer?: ReactNode;
  /** The accessible label of the close button in the corner; without one there is none. */
  closeLabel?: string;
  /** small: a question; medium (default): a form; large: a page of its own (settings). */
  size?: "small" | "medium" | "large";
  className?: string;
  bodyClassName?: string;
  /** The heading is read by screen readers only (the body draws its own). */
  hideTitle?: boolean;
  /** A press on the backdrop closes the dialog (default), as Escape does. */
  closeOnBackdrop?: boolean;
}

/**
 * A dialog centred over a dimmed backdrop that covers the window. It is drawn at the end of
 * the page, so no pane's scrolling or clipping reaches it; its body scrolls inside it.
 * Escape closes it, Tab stays inside it, and focus returns where it was when it closes.
 */
export function Dialog({
  title,
  onClose,
  children,
  footer,
  closeLabel,
  size = "medium",
  className,
  bodyClassName,
  hideTitle,
  closeOnBackdrop = true,
}: DialogProps) {
  const box = useRef<HTMLDivElement>(null);
  const body = useRef<HTMLDivElement>(null);
  // Focus starts in the body, at what the dialog is about, rather than on its close button.
  const trap = useFocusTrap(box, body);
  const dialog = (
    <div
      className="kit-dialog-backdrop"
      onMouseDown={(event) => {
        if (closeOnBackdrop && event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={box}
        className={classes("kit-dialog", `kit-dialog--${size}`, className)}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        tabIndex={-1}
        onKeyDown={(event) => {
          // Escape while text is being composed (an input method's candidates) belongs to the composition.
          if (event.key === "Escape" && !event.nativeEvent.isComposing) {
            event.stopPropagation();
            onClose();
            return;
          }
          trap(event);
        }}
      >
        {hideTitle && !closeLabel ? null : (
          <header className={classes("kit-dialog__header", hideTitle && "kit-dialog__header--bare")}>
            <h2 className={classes("kit-dialog__title", hideTitle && "kit-visually-hidden")}>{title}</h2>
            {closeLabel ? <IconButton icon={IconClose} label={closeLabel} className="kit-dialog__close" onClick={onClose} /> : null}
          </header>
        )}
        <div ref={body} className={classes("kit-dialog__body", bodyClassName)}>
          {children}
        </div>
        {footer ? <footer className="kit-dialog__footer">{footer}</footer> : null}
      </div>
    </div>
  );
  return typeof document === "undefined" ? dialog : createPortal(dialog, document.body);
}
