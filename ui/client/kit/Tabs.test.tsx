import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { expect, test } from "vitest";
import { Tabs } from "./Tabs";

const TABS = [
  { id: "a", label: "Alpha" },
  { id: "b", label: "Beta" },
  { id: "c", label: "Gamma" },
];

function Sections({ kind }: { kind?: "tabs" | "nav" }) {
  const [active, setActive] = useState("a");
  return <Tabs label="Sections" tabs={TABS} active={active} onChange={setActive} orientation="vertical" kind={kind} />;
}

test("the arrow keys, Home and End show the next tab and move focus to it, wrapping", () => {
  render(<Sections />);
  const steps: [string, string][] = [
    ["ArrowDown", "Beta"],
    ["ArrowDown", "Gamma"],
    ["ArrowDown", "Alpha"],
    ["ArrowUp", "Gamma"],
    ["Home", "Alpha"],
    ["End", "Gamma"],
  ];
  screen.getByRole("tab", { name: "Alpha" }).focus();
  for (const [key, label] of steps) {
    fireEvent.keyDown(document.activeElement!, { key });
    const selected = screen.getAllByRole("tab").filter((tab) => tab.getAttribute("aria-selected") === "true");
    expect([key, selected.map((tab) => tab.textContent), document.activeElement?.textContent]).toEqual([key, [label], label]);
  }
});

test("as a list of places it marks the shown one as the current page, and only that one", () => {
  render(<Sections kind="nav" />);
  fireEvent.click(screen.getByText("Beta"));
  const current = [...document.querySelectorAll("[aria-current=page]")].map((button) => button.textContent);
  expect(current).toEqual(["Beta"]);
  expect(screen.getByRole("navigation", { name: "Sections" })).toBeTruthy();
  expect(screen.getByText("Beta").classList.contains("is-active")).toBe(true);
});
