import { useEffect, useRef } from "react";
import { DELIVERY_REFRESH_MS, deliveryTick, NO_DELIVERY_REFRESH } from "./deliveryRefresh";
import type { Message } from "./types";

/** While a WhatsApp delivery is under way, reads the rows again every 3 seconds, within the limit per set. */
export function useDeliveryRefresh(rows: readonly Message[], reload: () => void): void {
  const state = useRef(NO_DELIVERY_REFRESH);
  const rowsRef = useRef(rows);
  rowsRef.current = rows;
  const reloadRef = useRef(reload);
  reloadRef.current = reload;
  const pending = rows.some((row) => row.wa_delivery === "pending");
  useEffect(() => {
    if (!pending) {
      state.current = NO_DELIVERY_REFRESH;
      return undefined;
    }
    const timer = setInterval(() => {
      const step = deliveryTick(state.current, rowsRef.current);
      state.current = step.state;
      if (step.refresh) reloadRef.current();
    }, DELIVERY_REFRESH_MS);
    return () => clearInterval(timer);
  }, [pending]);
}
