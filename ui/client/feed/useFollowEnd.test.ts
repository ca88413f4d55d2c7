import { renderHook } from "@testing-library/react";
import { expect, test } from "vitest";
import { useFollowEnd } from "./useFollowEnd";

/** A scroller of 1,000 pixels of content in a view of 200, at its end. */
function scrollerAtEnd(): HTMLElement & { grow: (pixels: number) => void } {
  const node = document.createElement("div");
  let height = 1000;
  Object.defineProperty(node, "scrollHeight", { get: () => height });
  Object.defineProperty(node, "clientHeight", { get: () => 200 });
  let top = 800;
  Object.defineProperty(node, "scrollTop", { get: () => top, set: (value: number) => (top = Math.max(0, Math.min(value, height - 200))) });
  document.body.append(node);
  return Object.assign(node, { grow: (pixels: number) => (height += pixels) });
}

// A smooth scroll up starts with a pixel or two, still within reach of the end: the
// gesture itself must stop the following, or keeping the end takes the view back.
test.each([
  ["a wheel turned up", (node: HTMLElement) => node.dispatchEvent(new WheelEvent("wheel", { deltaY: -100 })), true],
  ["Page Up", (node: HTMLElement) => node.dispatchEvent(new KeyboardEvent("keydown", { key: "PageUp", bubbles: true })), true],
  ["Shift and Space", (node: HTMLElement) => node.dispatchEvent(new KeyboardEvent("keydown", { key: " ", shiftKey: true, bubbles: true })), true],
  ["a wheel turned down", (node: HTMLElement) => node.dispatchEvent(new WheelEvent("wheel", { deltaY: 100 })), false],
  [
    "Page Up typed in a text field",
    () => {
      const field = document.createElement("textarea");
      document.body.append(field);
      field.dispatchEvent(new KeyboardEvent("keydown", { key: "PageUp", bubbles: true }));
    },
    false,
  ],
])("%s, then a first step of two pixels: the view stays put is %s", (_, gesture, staysPut) => {
  const node = scrollerAtEnd();
  const { result } = renderHook(() => useFollowEnd("dm:one"));
  result.current.scroller(node);
  gesture(node);
  node.scrollTop = 798;
  node.dispatchEvent(new Event("scroll"));
  node.grow(300);
  result.current.keepEnd();
  expect(node.scrollTop).toBe(staysPut ? 798 : 1100);
  // Coming back down to the end follows again.
  node.scrollTop = 1100;
  node.dispatchEvent(new Event("scroll"));
  node.grow(50);
  result.current.keepEnd();
  expect(node.scrollTop).toBe(1150);
  result.current.scroller(null);
  document.body.replaceChildren();
});
