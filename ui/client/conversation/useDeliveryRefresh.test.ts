import { renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { Message } from "./types";
import { useDeliveryRefresh } from "./useDeliveryRefresh";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

test("reads again every 3 seconds while a delivery is pending, eight times at most, and stops when none is", () => {
  const reload = vi.fn();
  const pending: Message[] = [{ id: 1, role: "assistant", content: "", created_at: "", wa_delivery: "pending" }];
  const { rerender } = renderHook(({ rows }) => useDeliveryRefresh(rows, reload), { initialProps: { rows: pending } });
  vi.advanceTimersByTime(3000 * 10);
  expect(reload).toHaveBeenCalledTimes(8);
  rerender({ rows: [{ ...pending[0]!, wa_delivery: "sent" }] });
  vi.advanceTimersByTime(3000 * 3);
  expect(reload).toHaveBeenCalledTimes(8);
});
