import { act, renderHook } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { installFakePageBridge } from "../../testing/fakePageBridge";
import { freshEachTest } from "../../testing/freshEachTest";
import type { DesktopStatus } from "./desktopStatusContext";
import { APPLYING_LIMIT_MS, WAITING_POLL_MS } from "./restartTable";
import { useRestartCoordinator } from "./useRestartCoordinator";

const bridge = freshEachTest(installFakePageBridge, { fakeTimers: true });

const advance = (ms: number) => act(async () => await vi.advanceTimersByTimeAsync(ms));
const restarts = () => bridge.calls.filter((call) => call.command === "agent_service").map((call) => call.args);

test("waits while the agent is busy, polls, and restarts once it is idle", async () => {
  let busy = ["turn"];
  bridge.op("status", () => ({ ok: true, restart_pending: ["voice_mode"], busy }));
  const view: DesktopStatus = { connected: true, status: { restart_pending: [], busy } };
  const { result } = renderHook(() => useRestartCoordinator(view));
  act(() => result.current.request(["voice_mode"]));
  expect(result.current.state).toEqual({ kind: "waiting", busy: ["turn"] });
  await advance(WAITING_POLL_MS);
  expect(restarts()).toEqual([]);
  busy = [];
  await advance(WAITING_POLL_MS);
  expect(restarts()).toEqual([{ action: "restart", interrupt: false }]);
  expect(result.current.state.kind).toBe("applying");
});

test("an applying restart that never reconnects fails after the limit, and no poll runs once unmounted", async () => {
  const view: DesktopStatus = { connected: true, status: { restart_pending: ["a"], busy: [] } };
  const { result, unmount } = renderHook(() => useRestartCoordinator(view));
  act(() => result.current.request());
  await advance(APPLYING_LIMIT_MS - 1);
  expect(result.current.state.kind).toBe("applying");
  await advance(1);
  expect(result.current.state).toEqual({
    kind: "failed",
    message: "Ovra didn't come back after restarting. Try again in a moment.",
  });

  act(() => result.current.applyNow());
  bridge.command("agent_service", () => ({ ok: false, busy: ["terminal"] }));
  act(() => result.current.applyNow());
  await advance(0);
  expect(result.current.state).toEqual({ kind: "waiting", busy: ["terminal"] });
  unmount();
  const before = bridge.calls.length;
  await advance(WAITING_POLL_MS * 3);
  expect(bridge.calls.length).toBe(before);
});
