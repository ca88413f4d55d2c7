import { cleanup, render } from "@testing-library/react";
import { afterEach, expect, test } from "vitest";
import { DraftStoreProvider, useDraftStore } from "./DraftStoreProvider";

afterEach(cleanup);

function WriteDraft() {
  const { store } = useDraftStore();
  store.update("dm:s1", { text: "unsent" });
  return null;
}

const leavingAsks = () => {
  const event = new Event("beforeunload", { cancelable: true });
  window.dispatchEvent(event);
  return event.defaultPrevented;
};

test("a browser tab asks before leaving with an unsent draft; the desktop window never does", () => {
  const tab = render(<DraftStoreProvider><WriteDraft /></DraftStoreProvider>);
  expect(leavingAsks()).toBe(true);
  tab.unmount();
  expect(leavingAsks()).toBe(false);
  render(<DraftStoreProvider desktop><WriteDraft /></DraftStoreProvider>);
  expect(leavingAsks()).toBe(false);
});
