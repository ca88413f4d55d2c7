import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { UnconfirmedChange } from "./UnconfirmedChange";

describe("the panel after a change whose outcome is unknown", () => {
  test("runs one check at a time and says so when it still cannot confirm", async () => {
    let answer: (confirmed: boolean) => void = () => {};
    const check = vi.fn(() => new Promise<boolean>((resolve) => (answer = resolve)));
    const onConfirmed = vi.fn();
    render(<UnconfirmedChange check={check} onConfirmed={onConfirmed} />);
    expect(screen.getByText("Check the current settings without sending the change again.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Check status" }));
    fireEvent.click(screen.getByRole("button", { name: "Loading…" }));
    expect(check).toHaveBeenCalledTimes(1);
    await act(async () => answer(false));
    expect(screen.getByText(/We still can’t verify the change/)).toBeTruthy();
    expect(onConfirmed).not.toHaveBeenCalled();
  });

  test.each([
    ["a check that confirms", async () => true, 1],
    ["a check that fails", async () => Promise.reject(new Error("offline")), 0],
  ])("%s", async (_case, check, confirmed) => {
    const onConfirmed = vi.fn();
    render(<UnconfirmedChange check={check} onConfirmed={onConfirmed} />);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Check status" })));
    expect(onConfirmed).toHaveBeenCalledTimes(confirmed);
  });
});
