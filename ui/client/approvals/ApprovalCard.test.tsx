import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, test } from "vitest";
import { ApprovalCard } from "./ApprovalCard";
import type { ApprovalRecord } from "./types";

const MARKUP = '<b>now</b><img src="x" onerror="alert(1)"> **bold** [link](https://x.example)';
const base = { id: "a-1", agent_id: "agent-ovra", mode: "sync", status: "pending", session_id: "s-1" } as const;

const cards: [string, ApprovalRecord][] = [
  ["a message to send", { ...base, tool_name: "message_send", description: MARKUP, details: { to: "Casa", text: MARKUP } }],
  [
    "a connected app's call",
    {
      ...base,
      tool_name: "crm_update",
      description: MARKUP,
      details: {
        connected_system: { system: "CRM", kind: "change", tool: "update" },
        arguments: { reason: MARKUP },
        tool_description: MARKUP,
      },
    },
  ],
  ["a record change", { ...base, tool_name: "calendar_update", description: MARKUP, details: { proposed: { title: MARKUP }, note: MARKUP } }],
];

describe("what an agent wrote on a card", () => {
  test.each(cards)("%s shows it as the characters written, never as markup", (_kind, card) => {
    const { container } = render(<ApprovalCard card={card} decidable busy={false} onDecide={() => {}} />);
    expect(container.querySelectorAll("b, img, strong, a")).toHaveLength(0);
    const shown = [...container.querySelectorAll("h3, p, dd span")].filter((element) => element.textContent === MARKUP);
    expect(shown.length).toBeGreaterThanOrEqual(2);
  });
});

describe("the card's buttons", () => {
  test("offer both decisions while one is possible, and say whether the agent waits", () => {
    const decided: string[] = [];
    render(<ApprovalCard card={cards[0]![1]} decidable busy={false} onDecide={(choice) => decided.push(choice)} />);
    expect(screen.getByText("Your agent is waiting")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Approve" }));
    fireEvent.click(screen.getByRole("button", { name: "Reject" }));
    expect(decided).toEqual(["approve", "reject"]);
  });
});
