import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, test, vi } from "vitest";
import { Button } from "./Button";
import { Dialog } from "./Dialog";
import { TextField } from "./Field";

function Page({ onClose = () => {}, closeOnBackdrop }: { onClose?: () => void; closeOnBackdrop?: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <div className="pane" style={{ overflow: "hidden" }}>
      <Button onClick={() => setOpen(true)}>Open</Button>
      {open ? (
        <Dialog
          title="Rename"
          closeLabel="Close"
          closeOnBackdrop={closeOnBackdrop}
          onClose={() => {
            onClose();
            setOpen(false);
          }}
          footer={<Button variant="primary">Save</Button>}
        >
          <TextField label="Name" data-autofocus />
        </Dialog>
      ) : null}
    </div>
  );
}

const open = () => {
  const opener = screen.getByText("Open");
  opener.focus();
  fireEvent.click(opener);
  return opener;
};

describe("a dialog", () => {
  test("is drawn over the page, outside the pane that opened it, named by its title", () => {
    const { container } = render(<Page />);
    open();
    const dialog = screen.getByRole("dialog", { name: "Rename" });
    expect(container.contains(dialog)).toBe(false);
    expect(dialog.parentElement?.classList.contains("kit-dialog-backdrop")).toBe(true);
    expect(dialog.getAttribute("aria-modal")).toBe("true");
  });

  test("keeps Tab inside itself, both ways, starting at the field it marks", () => {
    render(<Page />);
    open();
    const field = screen.getByLabelText("Name");
    const close = screen.getByRole("button", { name: "Close" });
    const save = screen.getByRole("button", { name: "Save" });
    expect(document.activeElement).toBe(field);
    save.focus();
    fireEvent.keyDown(save, { key: "Tab" });
    expect(document.activeElement).toBe(close);
    fireEvent.keyDown(close, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(save);
  });

  test("starts in its body rather than on its close button, and wraps past what Tab cannot reach", () => {
    render(
      <Dialog title="Pick" closeLabel="Close" onClose={() => {}}>
        <Button>First</Button>
        <Button>Last</Button>
        <Button tabIndex={-1}>Out of the tab order</Button>
      </Dialog>,
    );
    expect(document.activeElement?.textContent).toBe("First");
    screen.getByText("Last").focus();
    fireEvent.keyDown(screen.getByText("Last"), { key: "Tab" });
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Close" }));
  });

  test.each([
    ["Escape", (dialog: HTMLElement) => fireEvent.keyDown(dialog.querySelector("input")!, { key: "Escape" })],
    ["the close button", () => fireEvent.click(screen.getByRole("button", { name: "Close" }))],
    ["a press on the backdrop", (dialog: HTMLElement) => fireEvent.mouseDown(dialog.parentElement!)],
  ])("closes on %s and gives focus back to what opened it", (_how, act) => {
    const onClose = vi.fn();
    render(<Page onClose={onClose} />);
    const opener = open();
    act(screen.getByRole("dialog"));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  test("stays open on an Escape that ends a composition", () => {
    const onClose = vi.fn();
    render(<Page onClose={onClose} />);
    open();
    fireEvent.keyDown(screen.getByLabelText("Name"), { key: "Escape", isComposing: true });
    expect(onClose).not.toHaveBeenCalled();
  });

  test.each([
    ["a press inside it", undefined, () => screen.getByLabelText("Name")],
    ["a press on the backdrop when told to ignore it", false, () => screen.getByRole("dialog").parentElement!],
  ])("stays open for %s", (_what, closeOnBackdrop, target) => {
    const onClose = vi.fn();
    render(<Page onClose={onClose} closeOnBackdrop={closeOnBackdrop} />);
    open();
    fireEvent.mouseDown(target());
    fireEvent.mouseDown(screen.getByRole("dialog"));
    expect(onClose).not.toHaveBeenCalled();
  });
});
