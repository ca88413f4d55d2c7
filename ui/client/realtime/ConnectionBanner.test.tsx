import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LanguageProvider } from "../i18n/LanguageProvider";
import { ConnectionBanner } from "./ConnectionBanner";

interface State {
  connected: boolean;
  refused?: boolean;
  setupFailed?: boolean;
}

function setup(initial: State, language: "en" | "es" = "en") {
  const onRetry = vi.fn();
  const tree = (state: State) => (
    <LanguageProvider language={language}>
      <ConnectionBanner
        connected={state.connected}
        refused={state.refused ?? false}
        setupFailed={state.setupFailed ?? false}
        onRetry={onRetry}
      />
    </LanguageProvider>
  );
  const view = render(tree(initial));
  return { onRetry, update: (state: State) => view.rerender(tree(state)) };
}

const banner = () => screen.queryByRole("status");

function setOnline(online: boolean) {
  Object.defineProperty(navigator, "onLine", { configurable: true, get: () => online });
  act(() => {
    window.dispatchEvent(new Event(online ? "online" : "offline"));
  });
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  setOnline(true);
});

describe("ConnectionBanner", () => {
  it("says the connection is lost only after 3 seconds, then that it is back for 3 seconds", () => {
    const { onRetry, update } = setup({ connected: false });
    act(() => vi.advanceTimersByTime(2999));
    expect(banner()).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(banner()?.textContent).toContain("Can't reach Ovra. Trying again…");
    expect(banner()?.querySelector(".connection-banner__spinner")).not.toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Try now" }));
    expect(onRetry).toHaveBeenCalledTimes(1);

    update({ connected: true });
    expect(banner()?.className).toBe("connection-banner connection-banner--back");
    expect(banner()?.textContent).toBe("Connected again");
    act(() => vi.advanceTimersByTime(2999));
    expect(banner()).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(banner()).toBeNull();
  });

  it("shows nothing when the connection returns within 3 seconds", () => {
    const { update } = setup({ connected: true });
    update({ connected: false });
    act(() => vi.advanceTimersByTime(2500));
    update({ connected: true });
    act(() => vi.advanceTimersByTime(10000));
    expect(banner()).toBeNull();
  });

  it("follows the browser's offline and online events", () => {
    setup({ connected: false }, "es");
    act(() => vi.advanceTimersByTime(3000));
    expect(banner()?.textContent).toContain("Sin conexión con Ovra. Reintentando…");
    setOnline(false);
    expect(banner()?.textContent).toContain("Sin internet. Reintentando…");
    setOnline(true);
    expect(banner()?.textContent).toContain("Sin conexión con Ovra. Reintentando…");
  });

  it.each([
    [{ connected: false, refused: true }, null],
    [
      { connected: false, refused: true, setupFailed: true },
      "Ovra couldn’t finish setting up your account. Ask your administrator for help.",
    ],
  ])("when refused (%j) shows %j and no lost banner", (state, text) => {
    setup(state);
    act(() => vi.advanceTimersByTime(10000));
    expect(banner()?.textContent ?? null).toBe(text);
    expect(screen.queryByRole("button")).toBeNull();
  });
});
