import { act, cleanup, render } from "@testing-library/react";
import { VirtuosoMockContext } from "react-virtuoso";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { Message } from "../conversation/types";
import { ConversationLayout, type StreamingState } from "./ConversationLayout";
import { messageFeed } from "./messageFeed";

// Every Markdown text the feed parses, in order: parsing is what a drawn row costs.
const parsed = vi.hoisted(() => [] as string[]);
vi.mock("./markdownTree", () => ({
  markdownElements: (text: string) => {
    parsed.push(text);
    return <p>{text}</p>;
  },
  growingMarkdown: (_previous: unknown, text: string) => {
    parsed.push(text);
    return { text, tailStart: 0, blocks: [], element: <p>{text}</p> };
  },
}));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame", "setTimeout", "clearTimeout", "Date"] });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  parsed.length = 0;
});

const agent = { id: "agent-ovra", name: "Ovra", avatar: null };
const messages: Message[] = Array.from({ length: 200 }, (_, index) => ({
  id: index + 1,
  role: index % 2 === 0 ? "user" : "assistant",
  content: `Stored ${index + 1}`,
  created_at: new Date(Date.UTC(2026, 0, 1, 0, index)).toISOString(),
}));
const rows = messageFeed({
  messages,
  agent,
  viewMode: "chat",
  sessionId: "s1",
  affordances: { workSession: false, reply: false, discard: false },
  t: (key) => key,
  language: "en",
  now: Date.UTC(2026, 0, 2),
  agentById: () => null,
});

// As the conversation's view makes it: a new object for every token.
const turn = (text: string): StreamingState => ({ author: agent, text, blocks: [{ id: "t0", type: "text", content: text, index: 0 }], declined: false, pendingStop: null, step: 0 });

function feed(streaming: StreamingState | null) {
  return (
    <VirtuosoMockContext.Provider value={{ viewportHeight: 1200, itemHeight: 40 }}>
      <ConversationLayout conversationId="s1" conversationKey="dm:s1" historyLoaded title="Long" rows={rows} streaming={streaming} phase={null} actions={{ currentAgentId: null }} hasMore={false} />
    </VirtuosoMockContext.Provider>
  );
}

const streamingRow = (container: HTMLElement) => container.querySelector('[data-row-key="streaming"]');

test("tokens between two frames parse only the streaming row, once, in the next frame; its start and end are drawn at once", () => {
  const { container, rerender } = render(feed(turn("w0")));
  // The list draws its rows once it has measured itself.
  act(() => {
    vi.advanceTimersByTime(100);
  });
  expect(parsed).toContain("Stored 200");
  expect(streamingRow(container)?.textContent).toContain("w0");
  parsed.length = 0;

  let text = "w0";
  for (let word = 1; word <= 5; word += 1) {
    text += ` w${word}`;
    rerender(feed(turn(text)));
  }
  // Nothing is parsed again before the frame: not the stored rows, not the streaming one.
  expect(parsed).toEqual([]);
  act(() => {
    vi.advanceTimersToNextFrame();
  });
  expect(parsed).toEqual(["w0 w1 w2 w3 w4 w5"]);
  expect(streamingRow(container)?.textContent).toContain("w0 w1 w2 w3 w4 w5");

  // The stored reply replaces the streaming row in the same render.
  rerender(feed(null));
  expect(streamingRow(container)).toBeNull();
  rerender(feed(turn("again")));
  expect(streamingRow(container)?.textContent).toContain("again");
});
