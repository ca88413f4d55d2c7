import { fireEvent, render, screen } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { FailureBoundary } from "./FailureBoundary";

let broken = true;
function Fragile({ name }: { name: string }) {
  if (broken) throw new Error("bad reply");
  return <p>{name} drawn</p>;
}

test("a part that fails to draw fails in its own box beside the rest, and Try again draws it anew", () => {
  broken = true;
  const quiet = vi.spyOn(console, "error").mockImplementation(() => undefined);
  render(
    <>
      <FailureBoundary size="row">
        <Fragile name="bad row" />
      </FailureBoundary>
      <p>good row</p>
    </>,
  );
  expect(screen.getByRole("alert").textContent).toContain("This part of the window ran into a problem.");
  expect(screen.getByText("good row")).toBeTruthy();
  broken = false;
  fireEvent.click(screen.getByRole("button", { name: "Try again" }));
  expect(screen.getByText("bad row drawn")).toBeTruthy();
  quiet.mockRestore();
});
