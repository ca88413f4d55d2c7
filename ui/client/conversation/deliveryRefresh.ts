import type { Message } from "./types";

/** While a WhatsApp delivery is under way the view reads again this often, at most this many times per set. */
export const DELIVERY_REFRESH_MS = 3000;
export const DELIVERY_REFRESH_LIMIT = 8;

export interface DeliveryRefresh {
  /** The ids of the pending rows the count belongs to. */
  pending: string;
  count: number;
}

export const NO_DELIVERY_REFRESH: DeliveryRefresh = { pending: "", count: 0 };

/**
 * One tick of the delivery refresh: whether to read again now. A new set of
 * pending rows starts the count again; a set that stays pending is read at
 * most eight times.
 */
export function deliveryTick(state: DeliveryRefresh, rows: readonly Message[]): { state: DeliveryRefresh; refresh: boolean } {
  const pending = rows
    .filter((row) => row.wa_delivery === "pending")
    .map((row) => String(row.id ?? row.client_id ?? ""))
    .join(",");
  if (pending === "") return { state: NO_DELIVERY_REFRESH, refresh: false };
  const count = pending === state.pending ? state.count : 0;
  if (count >= DELIVERY_REFRESH_LIMIT) return { state: { pending, count }, refresh: false };
  return { state: { pending, count: count + 1 }, refresh: true };
}
