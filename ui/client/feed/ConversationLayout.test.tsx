import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, test } from "vitest";
import { ConversationLayout, type ConversationLayoutProps, type StreamingState } from "./ConversationLayout";
import type { FeedRow } from "./types";

const usage = (input: number, output: number) => ({ id: 1, key: "1", usage: { input, output }, usageOnly: true }) as unknown as FeedRow;

function layout(props: Partial<ConversationLayoutProps>) {
  return render(
    <ConversationLayout
      conversationId="s1"
      conversationKey="dm:s1"
      historyLoaded
      title="Trip"
      rows={[]}
      streaming={null}
      phase={null}
      actions={{ currentAgentId: "agent-ovra" }}
      hasMore={false}
      composer={<textarea aria-label="composer" />}
      {...props}
    />,
  );
}

const turn = (extra: Partial<StreamingState>): StreamingState => ({
  author: { id: "agent-ovra", name: "Ovra", avatar: null },
  text: "",
  blocks: [],
  declined: false,
  pendingStop: null,
  step: 0,
  ...extra,
});

test("the header sums every row's usage, usage-only rows included, with the split in its title", () => {
  const { container } = layout({ rows: [usage(1200, 300), usage(10, 5)] });
  const total = container.querySelector(".shell-conversation__tokens")!;
  expect(total.textContent).toBe("1.5K");
  expect(total.getAttribute("title")).toBe("Session token usage — 1210 in / 305 out");
  expect(screen.getByText("No messages yet. Say something.")).toBeTruthy();
});

describe("the streaming bar", () => {
  test.each([
    ["is working…", turn({}), true],
    ["is working… · step 3", turn({ step: 2 }), true],
    ["Stopping after this step…", turn({ pendingStop: "keep" }), false],
    ["Discarding after this step…", turn({ pendingStop: "discard" }), false],
  ])("says %s", (line, streaming, stoppable) => {
    const stops: string[] = [];
    layout({ streaming, stop: (mode) => stops.push(mode) });
    expect(screen.getByText(line)).toBeTruthy();
    const stop = screen.queryByText("Stop");
    expect(stop !== null).toBe(stoppable);
    if (stop) {
      fireEvent.click(stop);
      expect(stops).toEqual(["keep"]);
    }
  });

  test("is not shown for a declined turn", () => {
    const { container } = layout({ streaming: turn({ declined: true }) });
    expect(container.querySelector(".shell-streaming-bar")).toBeNull();
  });
});

describe("the composer area", () => {
  test("a held notice takes its place", () => {
    layout({ heldNotice: <span>Held by the desktop</span> });
    expect(screen.getByText("Held by the desktop")).toBeTruthy();
    expect(screen.queryByLabelText("composer")).toBeNull();
  });

  test("a read-only conversation shows only its footer", () => {
    layout({ readOnlyFooter: <span>Read-only</span>, errorLine: "boom" });
    expect(screen.getByText("Read-only")).toBeTruthy();
    expect(screen.queryByLabelText("composer")).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  test("the error line, then the reply strip that Escape cancels, then the composer", () => {
    let cancelled = 0;
    layout({ errorLine: "Couldn't send", reply: { excerpt: "the quote", onCancel: () => (cancelled += 1) } });
    expect(screen.getByRole("alert").textContent).toBe("Couldn't send");
    expect(screen.getByText("the quote")).toBeTruthy();
    expect(screen.getByLabelText("composer")).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(cancelled).toBe(1);
  });

  test("the voice bar takes the reply strip's and the composer's place", () => {
    layout({ voiceBar: <span>Listening</span>, reply: { excerpt: "the quote", onCancel: () => {} } });
    expect(screen.getByText("Listening")).toBeTruthy();
    expect(screen.queryByText("the quote")).toBeNull();
    expect(screen.queryByLabelText("composer")).toBeNull();
  });
});
