import { render } from "@testing-library/react";
import { forwardRef, useImperativeHandle, type ReactNode } from "react";
import { expect, test, vi } from "vitest";
import { ConversationLayout } from "./ConversationLayout";
import { messageFeed } from "./messageFeed";
import type { FeedRow } from "./types";

// The list draws every row here, so that each row's own drawing is what is tested.
vi.mock("react-virtuoso", () => ({
  Virtuoso: forwardRef(function AllRows(
    props: { data: unknown[]; itemContent: (index: number, item: unknown) => ReactNode; computeItemKey: (index: number, item: unknown) => string },
    ref,
  ) {
    useImperativeHandle(ref, () => ({ scrollToIndex: () => undefined }));
    return <div>{props.data.map((item, index) => <div key={props.computeItemKey(index, item)}>{props.itemContent(index, item)}</div>)}</div>;
  }),
}));

test("a row that fails to draw fails in its own line, and the rows beside it still show", () => {
  const quiet = vi.spyOn(console, "error").mockImplementation(() => undefined);
  const rows = messageFeed({
    messages: [
      { id: 1, role: "assistant", content: "Before it.", created_at: "2026-12-26T10:00:00Z" },
      { id: 2, role: "assistant", content: "Broken.", created_at: "2026-12-26T10:01:00Z" },
      { id: 3, role: "assistant", content: "After it.", created_at: "2026-12-26T10:02:00Z" },
    ],
    agent: { id: "agent-ovra", name: "Ovra", avatar: null },
    viewMode: "transcript",
    sessionId: "s1",
    affordances: { workSession: false, reply: false, discard: false },
    t: (key) => key,
    language: "en",
    now: Date.parse("2026-12-26T12:00:00Z"),
    agentById: () => null,
  });
  // A row whose attachments are not a list: drawing it throws.
  const broken = rows.map((row) => (row.id === 2 ? ({ ...row, attachments: null } as unknown as FeedRow) : row));
  const { container } = render(
    <ConversationLayout conversationId="s1" conversationKey="dm:s1" historyLoaded title="Trip" rows={broken} streaming={null} phase={null} actions={{ currentAgentId: null }} hasMore={false} />,
  );
  expect(container.textContent).toContain("Before it.");
  expect(container.textContent).toContain("After it.");
  expect(container.querySelectorAll(".kit-failed--row")).toHaveLength(1);
  quiet.mockRestore();
});
