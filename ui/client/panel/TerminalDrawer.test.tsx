import { fireEvent, render } from "@testing-library/react";
import { beforeEach, expect, test, vi } from "vitest";
import { TerminalDrawer } from "./TerminalDrawer";

// The emulator is a chunk of its own that needs a real browser; the drawer's drag does not.
vi.mock("./TerminalView", () => ({ TerminalView: () => null }));

beforeEach(() => {
  localStorage.clear();
  Object.defineProperty(window, "innerHeight", { configurable: true, value: 900 });
});

function drawer() {
  const { container } = render(<TerminalDrawer scope={{ sessionId: "s1" }} socketPath={() => "/ws"} onClose={() => undefined} />);
  return { box: container.querySelector(".terminal-drawer") as HTMLElement, edge: container.querySelector(".terminal-drawer__edge") as HTMLElement };
}

test("a stored height too small opens at the default; dragging the top edge up past the window stops 160 px short and is stored rounded", () => {
  localStorage.setItem("ovra_term_height", "120");
  const { box, edge } = drawer();
  expect(box.style.height).toBe("280px");
  fireEvent.pointerDown(edge, { clientY: 600, pointerId: 1 });
  fireEvent.pointerMove(edge, { clientY: 499.6, pointerId: 1 });
  expect(box.style.height).toBe("380.4px");
  expect(localStorage.getItem("ovra_term_height")).toBe("120");
  fireEvent.pointerMove(edge, { clientY: -400, pointerId: 1 });
  expect(box.style.height).toBe("740px");
  fireEvent.pointerMove(edge, { clientY: 499.6, pointerId: 1 });
  fireEvent.pointerUp(edge, { clientY: 499.6, pointerId: 1 });
  expect(localStorage.getItem("ovra_term_height")).toBe("380");
  expect(box.style.height).toBe("380px");
  // Once released, moving over the edge no longer resizes.
  fireEvent.pointerMove(edge, { clientY: 100, pointerId: 1 });
  expect(box.style.height).toBe("380px");
});

test("a cancelled drag ends the drag too", () => {
  const { box, edge } = drawer();
  fireEvent.pointerDown(edge, { clientY: 600, pointerId: 1 });
  fireEvent.pointerMove(edge, { clientY: 700, pointerId: 1 });
  fireEvent.pointerCancel(edge, { pointerId: 1 });
  expect(localStorage.getItem("ovra_term_height")).toBe("180");
  fireEvent.pointerMove(edge, { clientY: 100, pointerId: 1 });
  expect(box.style.height).toBe("180px");
});
