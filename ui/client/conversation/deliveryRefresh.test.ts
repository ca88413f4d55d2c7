import { expect, test } from "vitest";
import { deliveryTick, NO_DELIVERY_REFRESH, DELIVERY_REFRESH_LIMIT } from "./deliveryRefresh";
import type { Message } from "./types";

const row = (id: number, wa_delivery?: string): Message => ({ id, role: "assistant", content: "", created_at: "", ...(wa_delivery ? { wa_delivery } : {}) });

test("reads again at most eight times for one set of pending rows, and afresh for a new set", () => {
  let state = NO_DELIVERY_REFRESH;
  const ticks = (rows: Message[], times: number) =>
    Array.from({ length: times }, () => {
      const step = deliveryTick(state, rows);
      state = step.state;
      return step.refresh;
    });
  expect(ticks([row(1, "pending")], DELIVERY_REFRESH_LIMIT + 2)).toEqual([...Array(DELIVERY_REFRESH_LIMIT).fill(true), false, false]);
  expect(ticks([row(1, "pending"), row(2, "pending")], 1)).toEqual([true]);
  expect(ticks([row(1, "sent"), row(2)], 1)).toEqual([false]);
  expect(state).toEqual(NO_DELIVERY_REFRESH);
});
