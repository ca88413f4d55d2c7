import { act, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { PairingCode } from "./PairingCode";

afterEach(() => vi.useRealTimers());

test("a code of 75 seconds reads 1:15, ticks each second and is gone at zero", () => {
  vi.useFakeTimers();
  const expired = vi.fn();
  const { container } = render(<PairingCode issued={{ code: "PAIR-1", expires_in: 75, grants_session: false }} onExpired={expired} />);
  expect(screen.getByText(/expires in/).textContent).toBe(
    "expires in 1:15 — single use. This deployment grants no session, so the code only pairs the machine",
  );
  act(() => vi.advanceTimersByTime(1000));
  expect(screen.getByText(/expires in/).textContent).toContain("1:14");
  act(() => vi.advanceTimersByTime(73_000));
  expect(screen.getByText(/expires in/).textContent).toContain("0:01");
  expect(expired).not.toHaveBeenCalled();
  act(() => vi.advanceTimersByTime(1000));
  expect(container.textContent).not.toContain("PAIR-1");
  expect(expired).toHaveBeenCalledTimes(1);
});
