import type { HostEvent } from "./shellHost";

/** The side pane: whether it shows, and which tab a host event asked for (null: the conversation's details). */
export interface PaneState {
  open: boolean;
  tab: string | null;
}

/**
 * The pane after a host's "pane" event: "close" and "toggle" close it when that tab is the
 * one shown; otherwise, unless the event is "close", it shows that tab.
 */
export function paneAfter(current: PaneState, shownTab: string | null, event: Extract<HostEvent, { kind: "pane" }>): PaneState {
  const shown = current.open && (shownTab === event.tab || current.tab === event.tab);
  if ((event.action === "close" || event.action === "toggle") && shown) return { open: false, tab: null };
  if (event.action === "close") return current;
  return { open: true, tab: event.tab };
}
