import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { apiClient } from "../api/apiClient";
import { ChannelEditor } from "./ChannelEditor";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const agents = [
  { id: "a1", name: "Ovra" },
  { id: "a2", name: "Scout" },
];

test("an existing channel's members change one at a time, at once, and its name is saved trimmed", async () => {
  vi.spyOn(apiClient, "getChannel").mockResolvedValue({ id: "c1", name: "launch", description: "Spring", members: ["a1"] } as never);
  const add = vi.spyOn(apiClient, "addChannelMember").mockResolvedValue({ members: ["a1", "a2"] } as never);
  const update = vi.spyOn(apiClient, "updateChannel").mockResolvedValue({ id: "c1" } as never);
  const saved = vi.fn();
  render(<ChannelEditor channelId="c1" agents={agents} onClose={vi.fn()} onSaved={saved} />);
  await act(async () => undefined);
  const scout = screen.getByRole("switch", { name: "Add to channel: Scout" }) as HTMLInputElement;
  await act(async () => fireEvent.click(scout));
  expect(add).toHaveBeenCalledWith("c1", "a2");
  expect((screen.getByRole("switch", { name: "Remove from channel: Scout" }) as HTMLInputElement).checked).toBe(true);

  fireEvent.change(screen.getByLabelText("Name"), { target: { value: "   " } });
  expect((screen.getByRole("button", { name: "Save" }) as HTMLButtonElement).disabled).toBe(true);
  fireEvent.change(screen.getByLabelText("Name"), { target: { value: "  IT  " } });
  await act(async () => fireEvent.click(screen.getByRole("button", { name: "Save" })));
  expect(update).toHaveBeenCalledWith("c1", { name: "IT", description: "Spring" });
  expect(saved).toHaveBeenCalledWith("c1");
});

test("a new channel asks to be saved before members, and a failed save says so", async () => {
  vi.spyOn(apiClient, "createChannel").mockRejectedValue(new Error("500: boom"));
  render(<ChannelEditor channelId="new" agents={agents} onClose={vi.fn()} onSaved={vi.fn()} />);
  expect(screen.getByText("Save the channel first, then add members here.")).toBeTruthy();
  expect(document.activeElement).toBe(screen.getByLabelText("Name"));
  fireEvent.change(screen.getByLabelText("Name"), { target: { value: "IT" } });
  await act(async () => fireEvent.click(screen.getByRole("button", { name: "Save" })));
  expect(screen.getByRole("alert").textContent).toBe("Save failed");
});
