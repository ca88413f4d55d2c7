import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { usePhaseBar } from "./usePhaseBar";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(10_000);
});
afterEach(() => vi.useRealTimers());

test("appears after 400 ms and counts the seconds from 3 s on", () => {
  const phase = { stage: "thinking", detail: "", startedAt: 10_000 };
  const { result } = renderHook(() => usePhaseBar(phase));
  expect(result.current).toBeNull();
  act(() => vi.advanceTimersByTime(400));
  expect(result.current).toMatchObject({ key: "conversation.phase.thinking", seconds: null });
  act(() => vi.advanceTimersByTime(4600));
  expect(result.current).toMatchObject({ seconds: 5 });
});
