import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { expect, test } from "vitest";
import { BlocksView } from "./BlocksView";
import { ToolCallView } from "./ToolCallView";
import type { ToolBlock } from "./blockGroups";

const tool = (name: string, input: unknown, result?: unknown, extra: Partial<ToolBlock> = {}): ToolBlock => ({
  id: "b1", type: "tool_call", name, input, result, truncated: false, ...extra,
});

test("a search result whose link is not a web address shows its title without a link", () => {
  const { container } = render(
    <ToolCallView
      block={tool("web_search", { query: "fado" }, {
        results: [
          { title: "Trap", url: "javascript:alert(1)", snippet: "s" },
          { title: "Local", url: "/etc/passwd" },
          { title: "Real", url: "https://fado.example/", snippet: "Fado houses" },
        ],
      })}
    />,
  );
  expect([...container.querySelectorAll("a")].map((a) => [a.textContent, a.getAttribute("href"), a.getAttribute("rel")])).toEqual([
    ["Real", "https://fado.example/", "noopener noreferrer"],
  ]);
  expect(screen.getByText("Trap").tagName).toBe("SPAN");
});

test("29 lines of output show 28 and offer the last one", () => {
  const stdout = Array.from({ length: 29 }, (_, i) => `line ${i + 1}`).join("\n");
  const { container } = render(<ToolCallView block={tool("workspace_bash", { command: "seq 29" }, { stdout, exit_code: 0 })} />);
  const output = () => container.querySelectorAll("pre code")[1]!.textContent!;
  expect(output().split("\n")).toHaveLength(28);
  fireEvent.click(screen.getByText("Show 1 more lines"));
  expect(output()).toBe(stdout);
  expect(screen.getByText("Show less")).toBeTruthy();
  expect(screen.getByText("exit code 0")).toBeTruthy();
});

test("an edit shows the removed and the added lines and how it matched", () => {
  const { container } = render(
    <ToolCallView block={tool("workspace_edit", { file_path: "a.ts", old_string: "a\nb", new_string: "c" }, { replacements: 2, match_strategy: "whitespace" })} />,
  );
  expect(container.querySelector("pre code")?.textContent).toBe("- a\n- b\n+ c");
  expect(screen.getByText("2 replacements · fuzzy match (whitespace)")).toBeTruthy();
});

test("a truncated result loads the stored one on request, and keeps the short one when that fails", async () => {
  let fail = true;
  const loadFull = async () => {
    if (fail) throw new Error("gone");
    return { tool_result: { stdout: "the whole output" } };
  };
  render(<ToolCallView block={tool("workspace_bash", { command: "x" }, { stdout: "the wh" }, { truncated: true })} loadFull={loadFull} />);
  fireEvent.click(screen.getByText("Load full output"));
  await waitFor(() => expect((screen.getByText("Load full output") as HTMLButtonElement).disabled).toBe(false));
  expect(screen.getByText("the wh")).toBeTruthy();
  fail = false;
  fireEvent.click(screen.getByText("Load full output"));
  await waitFor(() => expect(screen.getByText("the whole output")).toBeTruthy());
});

test("a group of calls shows its count and, collapsed, only the newest call", () => {
  const blocks = ["first", "second", "third"].map((command, index) => ({
    id: `t${index}`, type: "tool_call", content: "workspace_bash", tool_input: { command }, index,
  }));
  const { container } = render(<BlocksView blocks={blocks} streaming />);
  expect(screen.getByText("3 tool calls · expand")).toBeTruthy();
  expect([...container.querySelectorAll(".tool-call__fragment")].map((f) => f.textContent)).toEqual(["third"]);
  expect(container.querySelectorAll(".kit-spinner")).toHaveLength(1);
  fireEvent.click(screen.getByText("3 tool calls · expand"));
  expect([...container.querySelectorAll(".tool-call__fragment")].map((f) => f.textContent)).toEqual(["first", "second", "third"]);
});
