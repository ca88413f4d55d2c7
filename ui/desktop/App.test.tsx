import { afterEach, expect, test } from "vitest";
import { cleanup, render } from "@testing-library/react";
import { App } from "./App";

afterEach(cleanup);

test("shows the product heading and a status line", () => {
  const { container } = render(<App />);
  expect(container.querySelector("h1")?.textContent).toBe("Ovra");
  expect(container.querySelector("#status")).not.toBeNull();
});
