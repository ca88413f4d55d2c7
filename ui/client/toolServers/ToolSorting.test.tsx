import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { apiClient } from "../api/apiClient";
import { ApiError } from "../api/errors";
import { readServer } from "./records";
import { ToolSorting } from "./ToolSorting";

const server = readServer({ id: "srv", owner_user_id: "u", name: "Wiki", url: "https://w.example/mcp", auth_kind: "none", status: "connected" })!;
const tool = (fields: Record<string, unknown>) => ({ name: "publish_page", description: "", kind: "irreversible", source: "annotation", sorted: false, flagged: true, ...fields });
const list = (tools: unknown[]) => ({ tools, counts: { read: 0, change: 0, irreversible: 1 }, all_sorted: false, hints: true });

function stub(name: string, answer: (...args: unknown[]) => unknown) {
  return vi.spyOn(apiClient as unknown as Record<string, (...args: unknown[]) => unknown>, name).mockImplementation(answer);
}

let tools: unknown[];
beforeEach(() => {
  tools = [tool({})];
  stub("listMcpTools", async () => list(tools));
  stub("getMcpServer", async () => ({ ...server }));
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("a sort whose answer is lost", () => {
  test.each([
    ["the tool shows the written kind, sorted", { kind: "change", sorted: true, flagged: false }, true],
    ["the tool kept its old kind", { kind: "irreversible", sorted: true, flagged: false }, false],
    ["the tool is sorted but off", { kind: "change", sorted: true, off_reason: "gone" }, false],
  ])("is confirmed only when %s", async (_case, after, confirmed) => {
    const confirm = stub("confirmMcpTool", async () => Promise.reject(new ApiError("500: Internal", 500)));
    render(<ToolSorting server={server} />);
    await act(async () => undefined);
    fireEvent.change(screen.getByLabelText("Kind of publish_page"), { target: { value: "change" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Confirm publish_page" })));
    expect(screen.getByText("We couldn’t confirm whether your choices were saved.")).toBeTruthy();
    expect(screen.getByText("publish_page · Change · Confirm")).toBeTruthy();
    expect((screen.getByLabelText("Kind of publish_page") as HTMLSelectElement).disabled).toBe(true);

    tools = [tool(after)];
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Check status" })));
    expect(screen.queryByText("We couldn’t confirm whether your choices were saved.") === null).toBe(confirmed);
    expect(confirm).toHaveBeenCalledTimes(1);
  });
});
