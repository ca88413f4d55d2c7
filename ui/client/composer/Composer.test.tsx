import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { expect, test, vi } from "vitest";
import { draftKey } from "../kit/draftKey";
import { Composer, type ComposerProps } from "./Composer";
import { DraftStore } from "./DraftStore";
import { useDraft } from "./useDraft";

const KEY = draftKey({ kind: "dm", sessionId: "s1" });

function Harness(props: Partial<ComposerProps> & { store: DraftStore; online?: () => boolean }) {
  const [text, setText, draft] = useDraft(props.store, KEY);
  const [, redraw] = useState(0);
  return (
    <>
      <Composer
        draft={draft}
        value={text}
        onChange={setText}
        busy={false}
        onSubmit={() => true}
        canWrite={props.online ?? (() => true)}
        attachmentsEnabled
        {...props}
      />
      <button type="button" onClick={() => redraw((n) => n + 1)}>redraw</button>
    </>
  );
}

const box = () => screen.getByRole("textbox") as HTMLTextAreaElement;

test("sending while offline keeps the text with the not-connected note; back online it goes", async () => {
  let online = false;
  const store = new DraftStore();
  const onSubmit = vi.fn(() => true);
  render(<Harness store={store} online={() => online} onSubmit={onSubmit} />);
  fireEvent.change(box(), { target: { value: "hello" } });
  fireEvent.keyDown(box(), { key: "Enter" });
  expect(onSubmit).not.toHaveBeenCalled();
  expect(store.get(KEY)).toMatchObject({ text: "hello", held: true });
  expect(screen.getByRole("status").textContent).toBe(
    "Not connected: your message is still here. Send it when the connection is back.",
  );
  online = true;
  fireEvent.click(screen.getByText("redraw"));
  expect(screen.getByRole("status").textContent).toBe("Your message is still here. You can send it now.");
  await act(async () => void fireEvent.keyDown(box(), { key: "Enter" }));
  expect(onSubmit).toHaveBeenCalledTimes(1);
  expect(store.get(KEY).held).toBe(false);
});

test("Escape while the agent streams and the box is empty stops and keeps; with Shift it discards", () => {
  const onStop = vi.fn();
  render(<Harness store={new DraftStore()} busy onStop={onStop} />);
  fireEvent.keyDown(box(), { key: "Escape" });
  fireEvent.keyDown(box(), { key: "Escape", shiftKey: true });
  expect(onStop.mock.calls).toEqual([["keep"], ["discard"]]);
});

test("while busy a message queues with its trimmed text, Ctrl+Enter to land at the next step", () => {
  const onQueue = vi.fn();
  const store = new DraftStore();
  render(<Harness store={store} busy onQueue={onQueue} onStop={() => undefined} />);
  fireEvent.change(box(), { target: { value: "  after this  " } });
  fireEvent.keyDown(box(), { key: "Enter" });
  fireEvent.change(box(), { target: { value: "now-ish" } });
  fireEvent.keyDown(box(), { key: "Enter", ctrlKey: true });
  expect(onQueue.mock.calls).toEqual([["after this", "on_complete"], ["now-ish", "next"]]);
  expect(store.get(KEY).text).toBe("");
});

test("a pasted file comes with its name as text and is attached; ordinary text with a file is not", () => {
  const store = new DraftStore();
  render(<Harness store={store} />);
  const photo = new File(["p"], "photo.png", { type: "image/png" });
  const paste = (text: string) =>
    fireEvent.paste(box(), { clipboardData: { files: [photo], getData: () => text } });
  paste("Some words that were copied");
  expect(store.get(KEY).files).toEqual([]);
  paste("/home/ana/photo.png");
  expect(store.get(KEY).files).toEqual([photo]);
  expect(screen.getByLabelText("Remove photo.png")).toBeTruthy();
});

test("the files of a send that did not go come back with those added meanwhile", async () => {
  const store = new DraftStore();
  const first = new File(["a"], "a.png");
  const added = new File(["b"], "b.png");
  let finish: (sent: boolean) => void = () => undefined;
  render(<Harness store={store} onSubmit={() => new Promise<boolean>((resolve) => (finish = resolve))} />);
  act(() => void store.update(KEY, { text: "look", files: [first] }));
  await act(async () => void fireEvent.keyDown(box(), { key: "Enter" }));
  expect(store.get(KEY).files).toEqual([]);
  act(() => void store.update(KEY, { files: [added] }));
  await act(async () => finish(false));
  expect(store.get(KEY).files).toEqual([first, added]);
});

test("typing @ offers the matching names and Enter puts one in", async () => {
  const store = new DraftStore();
  render(<Harness store={store} mentionables={[{ id: "1", name: "Forge" }, { id: "2", name: "Scout" }]} />);
  fireEvent.change(box(), { target: { value: "ask @fo", selectionStart: 7 } });
  expect(screen.getAllByRole("option").map((option) => option.textContent)).toEqual(["Forge"]);
  fireEvent.keyDown(box(), { key: "Enter" });
  expect(store.get(KEY).text).toBe("ask @Forge ");
});
