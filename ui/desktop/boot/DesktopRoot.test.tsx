import { act, render, renderHook, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { isCookieAuthActive, setCookieAuthActive } from "../../client/api/authSession";
import { installFakePageBridge } from "../../testing/fakePageBridge";
import { freshEachTest } from "../../testing/freshEachTest";
import type { DesktopStatus } from "../status/desktopStatusContext";
import { DesktopRoot } from "./DesktopRoot";
import { OFFLINE_GRACE_MS, useNeedsFirstRun } from "./useNeedsFirstRun";

const bridge = freshEachTest(installFakePageBridge, { fakeTimers: true });
beforeEach(() => {
  document.documentElement.setAttribute("lang", "en");
});
afterEach(() => {
  setCookieAuthActive(false);
});

const advance = (ms: number) => act(async () => await vi.advanceTimersByTimeAsync(ms));

function showRoot(status: Record<string, unknown>) {
  bridge.op("status", () => ({ ok: true, busy: [], restart_pending: [], ...status }));
  render(
    <StrictMode>
      <DesktopRoot canCorrect={false} />
    </StrictMode>,
  );
}

type Screen = "wizard" | "shell" | "starting" | "note";
function shown(): Screen[] {
  const found: Screen[] = [];
  if (document.querySelector(".app-web-firstrun .app-firstrun")) found.push("wizard");
  if (document.querySelector(".app-web-shell")) found.push("shell");
  if (document.querySelector(".app-web-starting")) found.push("starting");
  if (document.querySelector(".app-web-shell-note")) found.push("note");
  return found;
}

describe("the desktop root", () => {
  test("shows the starting screen until the agent's status arrives, then the shell", async () => {
    let answer!: (reply: unknown) => void;
    bridge.op("status", () => new Promise((done) => (answer = done)));
    render(
      <StrictMode>
        <DesktopRoot canCorrect={false} />
      </StrictMode>,
    );
    await advance(0);
    expect(shown()).toEqual(["starting"]);
    expect(screen.getByRole("status").textContent).toContain("Starting Ovra…");
    expect(isCookieAuthActive()).toBe(false);
    await act(async () => answer({ ok: true, signed_in: true, busy: [] }));
    expect(shown()).toEqual(["shell"]);
    // The shell's requests ride on the agent's sign-in, not on a key of the page's own.
    expect(isCookieAuthActive()).toBe(true);
  });

  test("a signed-out agent opens the wizard at once", async () => {
    showRoot({ signed_in: false });
    await advance(0);
    expect(shown()).toEqual(["wizard"]);
  });

  test("the shell rides out a short drop; a long one opens the wizard after the grace", async () => {
    showRoot({ signed_in: true });
    await advance(0);
    expect(shown()).toEqual(["shell"]);
    act(() => bridge.connection(false));
    await advance(5_000);
    expect(shown()).toEqual(["shell"]);
    act(() => bridge.connection(true));
    await advance(0);
    act(() => bridge.connection(false));
    await advance(OFFLINE_GRACE_MS - 1);
    expect(shown()).toEqual(["shell"]);
    await advance(1);
    expect(shown()).toEqual(["wizard"]);
    // The wizard stays open once opened, even when the link comes back signed in,
    // until the person finishes it: here the agent step ends it at once.
    act(() => bridge.connection(true));
    await advance(0);
    expect(shown()).toEqual(["shell"]);
  });

  test("a connected agent that does not say whether it is signed in gets the not-connected note", async () => {
    showRoot({});
    await advance(0);
    expect(shown()).toEqual(["note"]);
    expect(screen.getByRole("status").textContent).toBe("Can't reach Ovra on this computer.");
  });

  test("with no agent at all, the starting screen gives way to the wizard's agent step", async () => {
    bridge.command("edge_connected", () => false);
    showRoot({});
    await advance(0);
    expect(shown()).toEqual(["starting"]);
    await advance(OFFLINE_GRACE_MS);
    expect(shown()).toEqual(["wizard"]);
    expect(screen.getByRole("button", { name: "Start the agent" })).toBeTruthy();
  });
});

describe("the shell the desktop root shows", () => {
  test("is made anew when the agent's status names another person, and kept while it names the same", async () => {
    let person: Record<string, unknown> = { user_id: "u-1", user: "Ana" };
    bridge.op("status", () => ({ ok: true, busy: [], restart_pending: [], signed_in: true, status: person }));
    render(<DesktopRoot canCorrect={false} />);
    await advance(0);
    const first = document.querySelector(".app-web-shell");
    expect(first).toBeTruthy();
    person = { user_id: "u-1", user: "Ana", working: true };
    await act(async () => bridge.event({ event: "status" }));
    await advance(0);
    expect(document.querySelector(".app-web-shell")).toBe(first);
    person = { user_id: "u-2", user: "Bea" };
    await act(async () => bridge.event({ event: "status" }));
    await advance(0);
    const second = document.querySelector(".app-web-shell");
    expect(second).toBeTruthy();
    expect(second).not.toBe(first);
  });

  test("still lists the agent's questions that arrived before it was shown", async () => {
    let answer!: (reply: unknown) => void;
    bridge.op("status", () => new Promise((done) => (answer = done)));
    bridge.command("edge_approvals", () => []);
    render(<DesktopRoot canCorrect={false} />);
    await advance(0);
    expect(shown()).toEqual(["starting"]);
    act(() => bridge.event({ event: "approval", request: { id: "q-1", agent: "Scout", summary: "Read ~/notes" } }));
    await act(async () => answer({ ok: true, signed_in: true, busy: [], restart_pending: [] }));
    await advance(0);
    expect(shown()).toEqual(["shell"]);
    expect(document.querySelector('[data-host-approval="q-1"]')).toBeTruthy();
  });
});

describe("whether the first run is needed", () => {
  test.each<[string, DesktopStatus, boolean, number, boolean]>([
    ["signed out while connected", { connected: true, status: { signed_in: false } }, false, 0, true],
    ["signed in", { connected: true, status: { signed_in: true } }, false, OFFLINE_GRACE_MS, false],
    ["no status yet", { connected: true, status: null }, false, OFFLINE_GRACE_MS, false],
    ["signed_in not a boolean", { connected: true, status: { signed_in: "no" } }, false, 0, false],
    ["link state unknown", { connected: null, status: null }, false, OFFLINE_GRACE_MS, false],
    ["disconnected, before the grace", { connected: false, status: null }, false, OFFLINE_GRACE_MS - 1, false],
    ["disconnected for the grace", { connected: false, status: null }, false, OFFLINE_GRACE_MS, true],
    ["disconnected while a restart applies", { connected: false, status: null }, true, 3 * OFFLINE_GRACE_MS, false],
  ])("%s", async (_name, status, paused, wait, expected) => {
    const { result } = renderHook(() => useNeedsFirstRun(status, paused), { wrapper: StrictMode });
    await advance(wait);
    expect(result.current).toBe(expected);
  });

  test("the grace starts afresh after a restart stops pausing it, and after a reconnection", async () => {
    const { result, rerender } = renderHook(({ status, paused }) => useNeedsFirstRun(status, paused), {
      wrapper: StrictMode,
      initialProps: { status: { connected: false, status: null } as DesktopStatus, paused: true },
    });
    await advance(10_000);
    rerender({ status: { connected: false, status: null }, paused: false });
    await advance(10_000);
    expect(result.current).toBe(false);
    rerender({ status: { connected: true, status: null }, paused: false });
    await advance(0);
    rerender({ status: { connected: false, status: null }, paused: false });
    await advance(10_000);
    expect(result.current).toBe(false);
    await advance(5_000);
    expect(result.current).toBe(true);
  });
});
