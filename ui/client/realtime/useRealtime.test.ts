import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setTransport } from "../api/transport";
import { FakeWebSocket, fakeSocketTransport } from "../../testing/fakeWebSocket";
import { RealtimeSocket } from "./RealtimeSocket";
import { useRealtime } from "./useRealtime";

beforeEach(() => {
  vi.useFakeTimers();
  FakeWebSocket.sockets = [];
  setTransport(fakeSocketTransport());
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function ack(ws: FakeWebSocket) {
  act(() => ws.receive({ type: "connection_ack", payload: {} }));
}

describe("useRealtime", () => {
  it("opens no socket without a credential", () => {
    const { result } = renderHook(() => useRealtime(""));
    expect(FakeWebSocket.sockets).toHaveLength(0);
    expect(() => result.current.sendMessage("stop_agent")).toThrow("WebSocket not connected");
  });

  it("signed in by the cookie session, opens its socket without a key and says when it is connected", () => {
    const { result } = renderHook(() => useRealtime("", { cookieSession: true }));
    const ws = FakeWebSocket.latest();
    expect(ws.path).toBe("/api/ws");
    act(() => ws.open());
    ack(ws);
    expect(result.current.connected).toBe(true);
  });

  it("is connected from connection_ack until a drop, and retries the page's sockets on the ack after it", () => {
    const retryAll = vi.spyOn(RealtimeSocket, "retryAll");
    const { result, unmount } = renderHook(() => useRealtime("key"));
    const first = FakeWebSocket.latest();
    expect(first.path).toBe("/api/ws?api_key=key");
    act(() => first.open());
    expect(result.current.connected).toBe(false);

    ack(first);
    expect(result.current.connected).toBe(true);
    expect(retryAll).not.toHaveBeenCalled();

    act(() => first.fail());
    expect(result.current.connected).toBe(false);
    act(() => vi.advanceTimersByTime(1000));
    const second = FakeWebSocket.latest();
    act(() => second.open());
    ack(second);
    expect(result.current.connected).toBe(true);
    expect(retryAll).toHaveBeenCalledTimes(1);

    unmount();
    expect(second.closedByClient).toBe(true);
  });

  it("reports a refusal, the set-up failure code and the error text", () => {
    const { result } = renderHook(() => useRealtime("key"));
    const ws = FakeWebSocket.latest();
    act(() => ws.open());
    ack(ws);
    act(() => ws.receive({ type: "error", payload: { code: "x" } }));
    expect(result.current.error).toBe("WebSocket error");

    act(() => ws.serverClose(4503, "no account"));
    expect(result.current).toMatchObject({
      connected: false,
      refused: true,
      setupFailed: true,
      error: "no account",
    });
  });

  it("lets the shell drop its signed-in user when the socket is refused, through the newest callback", () => {
    const first = vi.fn();
    const newest = vi.fn();
    const { rerender } = renderHook(({ onRefused }) => useRealtime("key", { onRefused }), {
      initialProps: { onRefused: first },
    });
    const ws = FakeWebSocket.latest();
    act(() => ws.open());
    rerender({ onRefused: newest });
    expect(FakeWebSocket.sockets).toHaveLength(1);
    act(() => ws.fail());
    act(() => vi.advanceTimersByTime(1000));
    expect(newest).not.toHaveBeenCalled();

    act(() => FakeWebSocket.latest().serverClose(4403, "signed out"));
    expect(newest).toHaveBeenCalledWith(4403, "signed out");
    expect(first).not.toHaveBeenCalled();
  });

  it("keeps handlers registered before the socket existed and across a new credential", () => {
    const progress = vi.fn();
    const { result, rerender } = renderHook(({ key }) => useRealtime(key), {
      initialProps: { key: "" },
    });
    result.current.on("work_progress", progress);

    rerender({ key: "one" });
    const first = FakeWebSocket.latest();
    act(() => first.open());
    act(() => first.receive({ type: "work_progress", payload: {} }));

    rerender({ key: "two" });
    expect(first.closedByClient).toBe(true);
    const second = FakeWebSocket.latest();
    expect(second.path).toBe("/api/ws?api_key=two");
    act(() => second.open());
    act(() => second.receive({ type: "work_progress", payload: {} }));
    expect(progress).toHaveBeenCalledTimes(2);

    result.current.off("work_progress", progress);
    act(() => second.receive({ type: "work_progress", payload: {} }));
    expect(progress).toHaveBeenCalledTimes(2);
  });
});
