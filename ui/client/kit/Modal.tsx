import type { ReactNode } from "react";
import { Dialog } from "./Dialog";

interface ModalProps {
  title: string;
  onClose: () => void;
  className?: string;
  children: ReactNode;
}

/** A dialog over the page with its title as heading: a `Dialog` of the medium size. */
export function Modal({ title, onClose, className, children }: ModalProps) {
  return (
    <Dialog title={title} onClose={onClose} className={className}>
      {children}
    </Dialog>
  );
}
