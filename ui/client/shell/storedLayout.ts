// The shell's layout as kept in local storage. Every read is checked, because
// storage outlives versions of the page and may hold anything (or be refused).

export const CONTEXT_WIDTH_MIN = 280;
export const CONTEXT_WIDTH_DEFAULT = 340;

/** One builder for the layout's storage keys, so a typo cannot become a silent miss. */
export const layoutKey = {
  railCollapsed: "shell_rail_collapsed",
  listCollapsed: "shell_list_collapsed",
  contextWidth: "shell_context_width",
  terminalHeight: "ovra_term_height",
} as const;

function read(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // A full or refused storage only loses the layout, never the page.
  }
}

/** The stored panel width, clamped when read: a width too narrow to use, or no number at all, gives the default. */
export function contextWidthFrom(stored: string | null): number {
  if (stored === null || stored.trim() === "") return CONTEXT_WIDTH_DEFAULT;
  const width = Number(stored);
  return Number.isFinite(width) && width >= CONTEXT_WIDTH_MIN ? width : CONTEXT_WIDTH_DEFAULT;
}

export const readContextWidth = () => contextWidthFrom(read(layoutKey.contextWidth));
export const writeContextWidth = (width: number) => write(layoutKey.contextWidth, String(Math.round(width)));

export const readCollapsed = (which: "rail" | "list") =>
  read(which === "rail" ? layoutKey.railCollapsed : layoutKey.listCollapsed) === "1";
export const writeCollapsed = (which: "rail" | "list", collapsed: boolean) =>
  write(which === "rail" ? layoutKey.railCollapsed : layoutKey.listCollapsed, collapsed ? "1" : "0");

export const TERMINAL_HEIGHT_DEFAULT = 280;
export const TERMINAL_HEIGHT_MIN = 140;

/** The stored drawer height: a number above the minimum, else the default. */
export function terminalHeightFrom(stored: string | null): number {
  const height = stored === null || stored.trim() === "" ? NaN : Number(stored);
  return Number.isFinite(height) && height > TERMINAL_HEIGHT_MIN ? height : TERMINAL_HEIGHT_DEFAULT;
}

export const readTerminalHeight = () => terminalHeightFrom(read(layoutKey.terminalHeight));
export const writeTerminalHeight = (height: number) => write(layoutKey.terminalHeight, String(Math.round(height)));

/** The drawer's height while its top edge is dragged: between the minimum and what leaves the conversation room. */
export function clampTerminalHeight(height: number, windowHeight: number): number {
  return Math.min(Math.max(height, TERMINAL_HEIGHT_MIN), Math.max(160, windowHeight - 160));
}

/**
 * The panel's width while its left edge is dragged: it grows as the pointer moves left,
 * never under the minimum, and always leaves 48 px of the space it shares with the conversation.
 */
export function dragContextWidth(drag: { startWidth: number; startX: number; x: number; sharedWidth: number | null; windowWidth: number }): number {
  const wanted = Math.round(drag.startWidth + (drag.startX - drag.x));
  const most = (drag.sharedWidth ?? drag.windowWidth) - 48;
  return Math.max(CONTEXT_WIDTH_MIN, Math.min(wanted, most));
}
