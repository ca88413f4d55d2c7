import type { TranslateFunction } from "../../client/i18n/types";

// Folders are shown relative to the agent's home folder ("~/src"). The home comes from
// each agent status, so it is one value for the whole page rather than something every
// screen has to pass down.

let home: string | null = null;
let homeIsWindows = false;

function isWindowsStyle(path: string): boolean {
  return /^[A-Za-z]:[\\/]/.test(path) || path.startsWith("\\\\");
}

/** Drops trailing separators, but never down to nothing: "/" stays "/". */
function strip(path: string): string {
  const stripped = path.replace(/[\\/]+$/, "");
  return stripped === "" ? path : stripped;
}

/** Sets the agent's home folder; anything but a non-empty text forgets it. */
export function setHome(path?: unknown): void {
  if (typeof path !== "string" || path === "") {
    home = null;
    homeIsWindows = false;
    return;
  }
  homeIsWindows = isWindowsStyle(path);
  home = strip(path);
}

/**
 * The part of a path below the home, separator included ("/src"); the empty text for
 * the home itself; null when the path is not inside the home. A Windows home compares
 * without regard to case and accepts either separator. The character after the home
 * must be a separator, so "/home/user2" is not inside "/home/user".
 */
function relative(path: string): string | null {
  if (home === null) return null;
  const stripped = strip(path);
  const fold = (text: string) => (homeIsWindows ? text.toLowerCase() : text);
  const candidate = fold(stripped);
  const base = fold(home);
  if (candidate === base) return "";
  if (!candidate.startsWith(base)) return null;
  const next = candidate.charAt(base.length);
  if (next === "/" || (homeIsWindows && next === "\\")) return stripped.slice(home.length);
  return null;
}

/** "~/src" for a folder inside the home, "~" for the home, else the path unchanged. */
export function homeForm(path: string): string {
  const rest = relative(path);
  return rest === null ? path : `~${rest}`;
}

export interface FolderParts {
  name: string;
  parent: string;
  isHome: boolean;
}

export function folderParts(path: string): FolderParts {
  const stripped = strip(path);
  const cut = Math.max(stripped.lastIndexOf("/"), stripped.lastIndexOf("\\"));
  const name = stripped.slice(cut + 1);
  if (relative(stripped) === "") return { name: name === "" ? stripped : name, parent: "", isHome: true };
  if (cut < 0 || name === "") return { name: stripped, parent: "", isHome: false };
  let parent = stripped.slice(0, cut);
  if (parent === "") parent = stripped.charAt(cut);
  if (/^[A-Za-z]:$/.test(parent)) parent += "\\";
  return { name, parent: homeForm(parent), isHome: false };
}

/** How a folder is named in a sentence or a button: "Home folder" or its last part. */
export function folderLabel(translate: TranslateFunction, path: string): string {
  const parts = folderParts(path);
  return parts.isHome ? translate("desktop.folders.home") : parts.name;
}
