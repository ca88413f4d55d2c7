import { expect, test, vi } from "vitest";
import { draftKey } from "../kit/draftKey";
import { DraftStore } from "./DraftStore";

const key = draftKey({ kind: "dm", sessionId: "s1" });
const other = draftKey({ kind: "channel", channelId: "c", threadId: "t" });
const file = new File(["x"], "x.png");

test("a missing key reads as an empty draft", () => {
  expect(new DraftStore().get(key)).toEqual({ revision: 0, text: "", files: [], reply: null, held: false });
});

test("each change takes the store's next revision and tells every listener", () => {
  const store = new DraftStore();
  const listener = vi.fn();
  store.subscribe(listener);
  expect(store.update(key, { text: "a" }).revision).toBe(1);
  expect(store.update(other, { text: "b" }).revision).toBe(2);
  expect(store.update(key, { text: "ab" })).toMatchObject({ revision: 3, text: "ab" });
  expect(listener).toHaveBeenCalledTimes(3);
});

test("an empty entry is deleted, and a blank one without files is never held", () => {
  const store = new DraftStore();
  store.update(key, { text: "hello", held: true });
  expect(store.get(key).held).toBe(true);
  expect(store.update(key, { text: "  " }).held).toBe(false);
  store.update(key, { text: "  ", files: [file], held: true });
  expect(store.get(key).held).toBe(true);
  store.update(key, { text: "", files: [] });
  expect(store.get(key).revision).toBe(0);
});

test("an entry holding only a reply target stays", () => {
  const store = new DraftStore();
  const reply = { sessionId: "s1", messageId: 4, excerpt: "", selection: "", answering: false };
  expect(store.update(key, { reply }).reply).toEqual(reply);
});

test("dirty means unsent text or files elsewhere than the key left out", () => {
  const store = new DraftStore();
  store.update(key, { text: "draft" });
  expect(store.dirty()).toBe(true);
  expect(store.dirty(key)).toBe(false);
  store.update(other, { text: " ", files: [file] });
  expect(store.dirty(key)).toBe(true);
});

test("while mounted, leaving with an unsent draft asks to confirm", () => {
  const store = new DraftStore();
  const unmount = store.mount(window);
  const leave = () => {
    const event = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(event);
    return event.defaultPrevented;
  };
  expect(leave()).toBe(false);
  store.update(key, { text: "unsent" });
  expect(leave()).toBe(true);
  unmount();
  expect(leave()).toBe(false);
});
