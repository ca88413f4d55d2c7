import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, test } from "vitest";
import { freshEachTest } from "../../testing/freshEachTest";
import { installFakeIpc } from "../testing/fakeIpc";
import { ComputerPanel } from "./ComputerPanel";

const ipc = freshEachTest(installFakeIpc);

const panel = (status: unknown, connected: boolean | null = true, notice: string | null = null) => (
  <ComputerPanel connected={connected} status={status} voiceTo={{ kind: "unified", name: "Ada" }} notice={notice} dismiss={() => {}} />
);

describe("the microphone mode", () => {
  const voice = (muted: boolean, mode: string, active: boolean) => ({ status: { name: "lab" }, voice: { enabled: true, active, muted, mode } });
  test.each([
    ["mute while live", voice(false, "ptt", true), "Muted", ["edge_call", { op: "voice.mute", params: { muted: true } }]],
    ["mute while off", voice(false, "always", false), "Muted", ["config_save", { changes: { voice_muted: true } }]],
    ["push to talk from listening, live", voice(false, "always", true), "Push to talk", ["edge_call", { op: "voice.mode", params: { mode: "ptt" } }]],
    ["push to talk from listening, off", voice(false, "always", false), "Push to talk", ["config_save", { changes: { voice_mode: "ptt" } }]],
    ["push to talk from muted, live", voice(true, "ptt", true), "Push to talk",
      ["config_save", { changes: { voice_muted: false, voice_mode: "ptt" } }]],
    ["listening while live", voice(false, "ptt", true), "Listening",
      ["config_save", { changes: { voice_muted: false, voice_mode: "always" } }]],
    ["listening from muted", voice(true, "always", false), "Listening",
      ["config_save", { changes: { voice_muted: false, voice_mode: "always" } }]],
    ["the current mode", voice(false, "always", true), "Listening", null],
  ])("%s", async (_name, status, choice, call) => {
    render(panel(status));
    fireEvent.click(screen.getByRole("button", { name: /🎙/ }));
    await act(async () => fireEvent.click(screen.getByRole("menuitemradio", { name: choice })));
    const sent = ipc.calls.filter((entry) => entry.command === "edge_call" || entry.command === "config_save");
    expect(sent.map((entry) => [entry.command, entry.args])).toEqual(call ? [call] : []);
  });

  test("a refused change shows its text; a declined question says nothing", async () => {
    ipc.script("config_save", () => ({ ok: false }));
    render(panel(voice(true, "ptt", false)));
    fireEvent.click(screen.getByRole("button", { name: /🎙/ }));
    await act(async () => fireEvent.click(screen.getByRole("menuitemradio", { name: "Listening" })));
    expect(screen.getByRole("alert").textContent).toBe("The voice setting couldn't be changed.");
    ipc.script("config_save", () => ({ ok: true, cancelled: true }));
    fireEvent.click(screen.getByRole("button", { name: /🎙/ }));
    await act(async () => fireEvent.click(screen.getByRole("menuitemradio", { name: "Listening" })));
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

test.each([
  [false, true],
  [null, false],
])("not connected (%s): Start only when the link is known to be down", (connected, start) => {
  render(panel(null, connected, "a notice"));
  expect(screen.getByText("Ovra isn't running on this computer.")).toBeTruthy();
  expect(screen.queryByRole("button", { name: "Start" }) !== null).toBe(start);
  expect(screen.queryByText(/a notice/)).toBeNull();
});

test("the terminals list, and the notice with its dismiss button", () => {
  render(
    panel(
      { terminals: [{ pid: 7, cwd: "/srv/w", session_title: "Build", agent: "Ada", streaming: true }, { pid: "x", cwd: "/tmp" }] },
      true,
      "The conversation didn't switch to that agent in time. Try again.",
    ),
  );
  fireEvent.click(screen.getByRole("button", { name: "⌨ 2 terminals" }));
  expect(screen.getAllByRole("button", { name: "Go to terminal" })).toHaveLength(1);
  expect(screen.getByLabelText("Working").parentElement!.textContent).toContain("Build/srv/w · Ada");
  expect(screen.getByRole("alert").textContent).toContain("The conversation didn't switch");
});

test("the voice modes are buttons, so Enter and Space choose them", () => {
  render(panel({ voice: { enabled: true, active: true, muted: false, mode: "ptt" } }));
  fireEvent.click(screen.getByRole("button", { name: /🎙/ }));
  const items = screen.getAllByRole("menuitemradio");
  expect(items.map((item) => [item.tagName, item.getAttribute("aria-checked")])).toEqual([
    ["BUTTON", "false"],
    ["BUTTON", "true"],
    ["BUTTON", "false"],
  ]);
});

test.each([
  [{ ok: false, error: "That window is on another seat." }, "That window is on another seat."],
  [{ ok: false }, "That terminal's window couldn't be found."],
])("going to a terminal that refuses says why (%j)", async (reply, shown) => {
  ipc.script("terminal_focus", () => reply);
  render(panel({ terminals: [{ pid: 7, cwd: "/srv/w" }] }));
  fireEvent.click(screen.getByRole("button", { name: "⌨ 1 terminal" }));
  await act(async () => fireEvent.click(screen.getByRole("button", { name: "Go to terminal" })));
  expect(screen.getByRole("alert").textContent).toBe(shown);
});
