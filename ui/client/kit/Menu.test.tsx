import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, test, vi } from "vitest";
import { IconMore } from "./icons";
import { Menu, MenuItem, MenuLabel } from "./Menu";

function Actions({ rename = () => {}, remove = () => {} }: { rename?: () => void; remove?: () => void }) {
  return (
    <>
      <Menu label="More" icon={IconMore}>
        <MenuItem onSelect={rename}>Rename</MenuItem>
        <MenuItem onSelect={() => {}} disabled>
          Archive
        </MenuItem>
        <MenuItem onSelect={remove} danger>
          Delete
        </MenuItem>
      </Menu>
      <button type="button" className="kit-button">
        Elsewhere
      </button>
    </>
  );
}

const trigger = () => screen.getByRole("button", { name: "More" });
const focused = () => document.activeElement?.textContent;

describe("a menu", () => {
  test("opens from its icon button, named by its label, with focus on the first item", () => {
    render(<Actions />);
    expect(trigger().getAttribute("aria-expanded")).toBe("false");
    fireEvent.click(trigger());
    expect(trigger().getAttribute("aria-expanded")).toBe("true");
    expect(screen.getByRole("menu", { name: "More" })).toBeTruthy();
    expect(focused()).toBe("Rename");
  });

  test("moves with the arrow keys, Home and End, skipping disabled items and wrapping", () => {
    render(<Actions />);
    fireEvent.keyDown(trigger(), { key: "ArrowUp" });
    expect(focused()).toBe("Delete");
    const menu = screen.getByRole("menu");
    const steps: [string, string][] = [
      ["ArrowDown", "Rename"],
      ["ArrowDown", "Delete"],
      ["ArrowUp", "Rename"],
      ["ArrowUp", "Delete"],
      ["Home", "Rename"],
      ["End", "Delete"],
    ];
    for (const [key, expected] of steps) {
      fireEvent.keyDown(document.activeElement!, { key });
      expect([key, focused()]).toEqual([key, expected]);
    }
    expect(menu.contains(document.activeElement)).toBe(true);
  });

  test("Escape closes it and puts focus back on its button; a press outside closes it", () => {
    render(<Actions />);
    fireEvent.click(trigger());
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(trigger());
    fireEvent.click(trigger());
    fireEvent.mouseDown(screen.getByText("Elsewhere"));
    expect(screen.queryByRole("menu")).toBeNull();
  });

  test("choosing an item runs it once and closes the menu", () => {
    const remove = vi.fn();
    render(<Actions remove={remove} />);
    fireEvent.click(trigger());
    fireEvent.keyDown(document.activeElement!, { key: "End" });
    fireEvent.click(document.activeElement!);
    expect(remove).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  test("an item that leads to a second step keeps it open, with focus on the new first item", () => {
    function TwoSteps() {
      const [step, setStep] = useState<string | null>(null);
      return (
        <Menu label="New" text="New" onOpenChange={(open) => open || setStep(null)}>
          {step === null ? (
            <MenuItem keepOpen onSelect={() => setStep("fresh")} hint="Nothing saved">
              Fresh
            </MenuItem>
          ) : (
            <>
              <MenuLabel>Fresh with…</MenuLabel>
              <MenuItem onSelect={() => {}}>Scout</MenuItem>
            </>
          )}
        </Menu>
      );
    }
    render(<TwoSteps />);
    fireEvent.click(screen.getByRole("button", { name: "New" }));
    fireEvent.click(screen.getByRole("menuitem", { name: /Fresh/ }));
    expect(screen.getByText("Fresh with…")).toBeTruthy();
    expect(focused()).toBe("Scout");
  });
});
