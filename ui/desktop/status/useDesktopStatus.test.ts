import { act, renderHook } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { installFakePageBridge } from "../../testing/fakePageBridge";
import { freshEachTest } from "../../testing/freshEachTest";
import { homeForm, setHome } from "./homePaths";
import { STATUS_POLL_MS, useDesktopStatus } from "./useDesktopStatus";

const bridge = freshEachTest(installFakePageBridge, { fakeTimers: true });
afterEach(() => {
  setHome(undefined);
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

const settle = () => act(async () => await vi.advanceTimersByTimeAsync(0));

test("takes only the newest status when two refreshes answer out of order", async () => {
  const replies = [deferred<unknown>(), deferred<unknown>(), deferred<unknown>()];
  let asked = 0;
  bridge.op("status", () => replies[asked++]!.promise);
  const { result } = renderHook(() => useDesktopStatus());
  await settle();
  expect(asked).toBe(1);
  act(() => bridge.event({ event: "status" }));
  expect(asked).toBe(2);
  await act(async () => replies[1]!.resolve({ ok: true, id: 9, home: "/home/new", busy: ["turn"] }));
  await act(async () => replies[0]!.resolve({ ok: true, home: "/home/old", busy: [] }));
  expect(result.current.status).toEqual({ home: "/home/new", busy: ["turn"] });
  expect(homeForm("/home/new/x")).toBe("~/x");
  // A refusal keeps the last good status.
  act(() => bridge.event({ event: "status" }));
  await act(async () => replies[2]!.resolve({ ok: false }));
  expect(result.current.status).toEqual({ home: "/home/new", busy: ["turn"] });
});

test("a late answer to the first connection question does not overwrite a change event", async () => {
  const first = deferred<unknown>();
  bridge.command("edge_connected", () => first.promise);
  const { result } = renderHook(() => useDesktopStatus());
  await settle();
  expect(result.current.connected).toBeNull();
  act(() => bridge.connection(false));
  await act(async () => first.resolve(true));
  expect(result.current.connected).toBe(false);
});

test("polls only while the page is visible, and not at all once unmounted", async () => {
  let hidden = false;
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => (hidden ? "hidden" : "visible"));
  const { unmount } = renderHook(() => useDesktopStatus());
  await settle();
  const count = () => bridge.ops().filter((op) => op === "status").length;
  expect(count()).toBe(1);
  await act(async () => await vi.advanceTimersByTimeAsync(STATUS_POLL_MS));
  expect(count()).toBe(2);
  hidden = true;
  await act(async () => await vi.advanceTimersByTimeAsync(STATUS_POLL_MS * 2));
  expect(count()).toBe(2);
  hidden = false;
  unmount();
  expect(bridge.listeners()).toBe(0);
  await act(async () => await vi.advanceTimersByTimeAsync(STATUS_POLL_MS * 2));
  bridge.event({ event: "status" });
  bridge.connection(true);
  expect(count()).toBe(2);
});
