import { expect, test } from "vitest";
import { paneAfter, type PaneState } from "./paneState";

const closed: PaneState = { open: false, tab: null };
const canvas: PaneState = { open: true, tab: "canvas" };
const details: PaneState = { open: true, tab: null };

test.each([
  ["open shows the tab", closed, null, "open", canvas],
  ["toggle on a closed pane shows the tab", closed, null, "toggle", canvas],
  ["toggle closes the pane when that tab shows", canvas, "canvas", "toggle", closed],
  ["toggle closes it when the panel reports that tab shown", details, "canvas", "toggle", closed],
  ["toggle over the details switches to the tab", details, null, "toggle", canvas],
  ["close leaves another tab open", details, null, "close", details],
  ["close closes that tab", canvas, "canvas", "close", closed],
  ["close on a closed pane does nothing", closed, null, "close", closed],
] as const)("%s", (_name, current, shownTab, action, expected) => {
  expect(paneAfter(current, shownTab, { kind: "pane", tab: "canvas", action })).toEqual(expected);
});
