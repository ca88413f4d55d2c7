import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { unified } from "unified";
import { expect, test, vi } from "vitest";
import type { StreamBlock } from "../conversation/types";
import { MarkdownView } from "./MarkdownView";
import { StreamingRow, type StreamingTurn } from "./StreamingRow";

// Every text the Markdown parser reads, in order.
const parsed: string[] = [];
const processorType = Object.getPrototypeOf(unified()) as { parse: (file: unknown) => unknown };
const parse = processorType.parse;
vi.spyOn(processorType, "parse").mockImplementation(function (this: unknown, file: unknown) {
  parsed.push(String(file));
  return parse.call(this, file);
});

// A finished tool call's details, drawn: what a redraw of it would cost.
const toolDrawings = vi.hoisted(() => ({ count: 0 }));
vi.mock("./ToolCallView", () => ({
  ToolCallView: () => {
    toolDrawings.count += 1;
    return <div className="tool-details" />;
  },
}));

const agent = { id: "agent-ovra", name: "Ovra", avatar: null };

// A hundred blocks of every kind, each with a mark of its own.
const finished = Array.from({ length: 100 }, (_, index) => {
  const mark = `Block ${index}.`;
  switch (index % 5) {
    case 1:
      return `- ${mark} one\n- two\n\n- three`;
    case 2:
      return `| ${mark} | b |\n|---|---|\n| 1 | 2 |`;
    case 3:
      return "```ts\n// " + mark + "\n\nconst x = 1;\n```";
    case 4:
      return `## ${mark}`;
    default:
      return `${mark} A paragraph\nof *two* lines.`;
  }
}).join("\n\n");

const turn = (text: string, blocks: StreamBlock[]): StreamingTurn => ({ author: agent, text, declined: false, blocks });

test("streaming 200 chunks into a reply of 100 finished blocks parses each of them once, draws a finished tool call once, and ends as the whole text drawn", () => {
  const tool: StreamBlock = { id: "tool0", type: "tool_call", content: "workspace_bash", tool_input: { command: "ls" }, tool_result: { stdout: "a" }, index: 0 };
  const blocksOf = (text: string): StreamBlock[] => [tool, { id: "t1", type: "text", content: text, index: 1 }];
  let text = `${finished}\n\nStreamed 0:`;
  const { container, rerender } = render(<StreamingRow turn={turn(text, blocksOf(text))} />);
  fireEvent.click(container.querySelector(".tool-call__head")!);
  const toolDrawn = toolDrawings.count;
  for (let chunk = 1; chunk <= 200; chunk += 1) {
    text += chunk % 25 === 0 ? `\n\nStreamed ${chunk / 25}:` : ` w${chunk}`;
    act(() => rerender(<StreamingRow turn={turn(text, blocksOf(text))} />));
  }
  expect(toolDrawings.count).toBe(toolDrawn);
  for (let index = 0; index < 100; index += 1) {
    expect(parsed.filter((input) => input.includes(`Block ${index}.`)).length, `Block ${index}`).toBe(1);
  }
  // A streamed paragraph is parsed once more when the next one begins, and never again.
  for (let paragraph = 0; paragraph < 8; paragraph += 1) {
    expect(parsed.filter((input) => input.includes(`Streamed ${paragraph}:`) && input.includes(`Streamed ${paragraph + 1}:`)).length).toBe(1);
  }
  const streamed = container.querySelector(".markdown-content")!.innerHTML;
  cleanup();
  const { container: whole } = render(<MarkdownView content={text} />);
  expect(streamed).toBe(whole.querySelector(".markdown-content")!.innerHTML);
});
