import { renderHook } from "@testing-library/react";
import { expect, it, vi } from "vitest";

import { useOnReconnect } from "./useOnReconnect";

it.each([
  [[false, true], 0],
  [[true, false, true], 1],
  [[false, true, false, false, true, true, false, true], 2],
  [[false, false, true, true], 0],
])("over %j calls back %i times", (sequence, calls) => {
  const onReconnect = vi.fn();
  const { rerender } = renderHook(({ connected }) => useOnReconnect(connected, onReconnect), {
    initialProps: { connected: sequence[0]! },
  });
  for (const connected of sequence.slice(1)) rerender({ connected });
  expect(onReconnect).toHaveBeenCalledTimes(calls);
});
