import { act, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { setCurrentLanguage } from "../../client/i18n/currentLanguage";
import { installFakePageBridge, type FakePageBridge } from "../../testing/fakePageBridge";
import { readPortableBoot } from "./pageGlobal";
import { startPage } from "./startPage";

let bridge: FakePageBridge;
let container: HTMLDivElement;
beforeEach(() => {
  vi.useFakeTimers();
  bridge = installFakePageBridge();
  container = document.body.appendChild(document.createElement("div"));
});
afterEach(() => {
  delete window.__OVRA_PORTABLE__;
  container.remove();
  bridge.remove();
  setCurrentLanguage("en");
  vi.useRealTimers();
});

test.each([
  [{ profile: "fresh", context: null, previous: "https://ovra.example.com/api" }, { profile: "fresh", context: null, previous: "https://ovra.example.com/api" }],
  [{ profile: "existing", context: null, previous: null }, { profile: "existing", context: null, previous: null }],
  [{ profile: "brand-new" }, { profile: "unknown", context: null, previous: null }],
  [undefined, { profile: "unknown", context: null, previous: null }],
  ["fresh", { profile: "unknown", context: null, previous: null }],
])("reads the page global %j", (global, expected) => {
  if (global !== undefined) window.__OVRA_PORTABLE__ = global;
  expect(readPortableBoot()).toEqual(expected);
});

test.each([
  ["es", "fresh", "Escribe tu dirección de Ovra"],
  ["en", "unknown", "Set up Ovra on this computer"],
])("in %s, a %s setup starts at the installer, with the language on the root element", async (language, profile, heading) => {
  setCurrentLanguage(language as "en" | "es");
  window.__OVRA_PORTABLE__ = { profile, context: null, previous: null };
  const root = startPage(container);
  await act(async () => await vi.advanceTimersByTimeAsync(0));
  expect(document.documentElement.getAttribute("lang")).toBe(language);
  expect(screen.getByRole("heading").textContent).toBe(heading);
  act(() => root?.unmount());
});

test("an existing setup starts at the starting screen and asks the agent for its status", async () => {
  bridge.op("status", () => new Promise(() => undefined));
  window.__OVRA_PORTABLE__ = { profile: "existing", context: null, previous: null };
  const root = startPage(container);
  await act(async () => await vi.advanceTimersByTimeAsync(0));
  expect(container.querySelector(".app-web-starting")).not.toBeNull();
  expect(bridge.ops()).toContain("status");
  act(() => root?.unmount());
  expect(bridge.listeners()).toBe(0);
});
