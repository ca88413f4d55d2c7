import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { installFakeIpc, type FakeIpc } from "../testing/fakeIpc";
import { useCanvas, type PaneMessage } from "./useCanvas";

let ipc: FakeIpc;
let emitted: PaneMessage[];
let api: ReturnType<typeof useCanvas>;
beforeEach(() => {
  ipc = installFakeIpc();
  emitted = [];
});
afterEach(() => {
  cleanup();
  ipc.remove();
  vi.restoreAllMocks();
});

function Harness({ status }: { status?: unknown }) {
  api = useCanvas((message) => emitted.push(message), status);
  return <div id="tab" data-dot={String(api.tab.marked)}>{api.tab.render()}</div>;
}

const flush = () => act(async () => {});
const visibility = () => ipc.ops("canvas.visibility").map((call) => (call.params as { visible: boolean }).visible);

test("a surface event wins over the first read, however late that read answers", async () => {
  let answer!: (value: unknown) => void;
  ipc.script("edge_artifact", () => new Promise((resolve) => (answer = resolve)));
  const { container } = render(<Harness />);
  await flush();
  act(() => ipc.push({ event: "surface", artifact: { kind: "text", id: "new", version: 1, content: "from the event" } }));
  await act(async () => answer({ kind: "text", id: "old", version: 1, content: "from the read" }));
  expect(container.querySelector("pre")!.textContent).toBe("from the event");
  act(() => ipc.push({ event: "surface", artifact: "not an object" }));
  expect(container.querySelector(".app-canvas-note")!.textContent).toBe("Nothing on the canvas yet.");
});

test("the first read fills the canvas when no surface event came", async () => {
  ipc.script("edge_artifact", () => ({ kind: "text", id: "a", version: 1, content: "kept" }));
  const { container } = render(<Harness />);
  await flush();
  expect(container.querySelector("pre")!.textContent).toBe("kept");
});

test.each([
  ["open in front", "open", true, ["open"], 0],
  ["open in the background", "open", false, ["open"], 1],
  ["close", "close", false, ["close"], 0],
  ["toggle in front", "toggle", true, ["toggle"], 0],
  ["toggle in the background", "toggle", false, ["open"], 1],
])("the agent's %s", async (_name, command, focused, actions, shows) => {
  vi.spyOn(document, "hasFocus").mockReturnValue(focused);
  render(<Harness />);
  await flush();
  act(() => ipc.push({ event: "canvas.command", command }));
  expect(emitted.map((message) => message.action)).toEqual(actions);
  expect(ipc.named("window_show")).toHaveLength(shows);
});

test("Ctrl+Shift+C toggles the pane, with Alt it does not", async () => {
  render(<Harness />);
  await flush();
  const key = (init: KeyboardEventInit) => {
    const event = new KeyboardEvent("keydown", { cancelable: true, bubbles: true, ...init });
    document.body.dispatchEvent(event);
    return event.defaultPrevented;
  };
  expect(key({ key: "C", ctrlKey: true, shiftKey: true })).toBe(true);
  expect(key({ key: "c", ctrlKey: true, shiftKey: true, altKey: true })).toBe(false);
  expect(emitted).toEqual([{ kind: "pane", tab: "canvas", action: "toggle" }]);
});

test("the agent hears whether the canvas is in view, and again after a reconnection", async () => {
  render(<Harness />);
  await flush();
  act(() => api.onPane("canvas"));
  act(() => api.onPane("files"));
  await flush();
  act(() => ipc.connection(false));
  act(() => ipc.connection(true));
  await flush();
  expect(visibility()).toEqual([false, true, false, false]);
});

test("the dot shows what is unseen while the canvas is not in view", async () => {
  const { container, rerender } = render(<Harness status={{ canvas: { unseen: true } }} />);
  await flush();
  const dot = () => container.querySelector("#tab")!.getAttribute("data-dot");
  expect(dot()).toBe("true");
  act(() => api.onPane("canvas"));
  expect(dot()).toBe("false");
  act(() => api.onPane(null));
  act(() => ipc.push({ event: "canvas", canvas: { unseen: false } }));
  expect(dot()).toBe("false");
  rerender(<Harness status={{ canvas: { unseen: 0 } }} />);
  rerender(<Harness status={{ canvas: { unseen: 1 } }} />);
  expect(dot()).toBe("true");
});
