import { act, render, screen } from "@testing-library/react";
import { expect, test } from "vitest";
import type { Message } from "../conversation/types";
import type { TranslateValues } from "../i18n/types";
import { FeedActionsContext } from "./feedActions";
import { messageFeed } from "./messageFeed";
import { MessageRow } from "./MessageRow";

const t = (key: string, values?: TranslateValues) => (values ? `${key} ${JSON.stringify(values)}` : key);

function rowsOf(message: Message) {
  return messageFeed({
    messages: [message],
    agent: { id: "agent-ovra", name: "Ovra", avatar: null },
    viewMode: "transcript",
    sessionId: "s1",
    affordances: { workSession: true, reply: true, discard: true },
    t,
    language: "en",
    now: Date.now(),
    agentById: () => null,
  });
}

test("an image attachment loads once through the media loader, however often its row is rebuilt; other kinds are chips", async () => {
  const message: Message = {
    id: 5,
    role: "user",
    content: "See attached",
    created_at: new Date().toISOString(),
    metadata: { attachments: [{ kind: "image", name: "a.png", path: "uploads/a.png" }, { kind: "pdf", name: "b.pdf" }, { kind: "zip", name: "c.zip" }] },
  };
  const loads: string[] = [];
  const actions = {
    currentAgentId: null,
    loadMedia: async (attachment: { path: string }) => {
      loads.push(attachment.path);
      return "blob:picture";
    },
  };
  const view = (row: ReturnType<typeof rowsOf>[number]) => (
    <FeedActionsContext.Provider value={actions}>
      <MessageRow row={row} />
    </FeedActionsContext.Provider>
  );
  const { rerender, container } = render(view(rowsOf(message)[0]!));
  await act(async () => {});
  rerender(view(rowsOf({ ...message })[0]!));
  await act(async () => {});
  expect(loads).toEqual(["uploads/a.png"]);
  expect(container.querySelector("img.block-attachment__image")?.getAttribute("src")).toBe("blob:picture");
  expect(screen.getByText("b.pdf").className).toContain("kit-chip");
  expect(screen.queryByText("c.zip")).toBeNull();
});

test("the last row of an answer with deliverables offers them by name and size", () => {
  const rows = rowsOf({
    id: 6,
    role: "assistant",
    content: "",
    created_at: new Date().toISOString(),
    metadata: { deliverables: [{ id: "d1", filename: "report.pdf", size: 2048 }] },
  });
  render(<MessageRow row={rows[0]!} />);
  expect(screen.getByRole("button").textContent).toBe("report.pdf 2 KB");
});
