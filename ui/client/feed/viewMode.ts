// The chat or transcript view of each conversation, kept in this browser's
// storage. A server that does not offer the chat view always gets the transcript.
import { useCallback, useState } from "react";
import type { ViewMode } from "./types";

/** The one builder of the view mode's storage key. */
export function viewModeStorageKey(conversationId: string): string {
  return `ovra_dm_view_mode:${conversationId}`;
}

export function readViewMode(storage: Pick<Storage, "getItem"> | null, conversationId: string, chatOffered: boolean): ViewMode {
  if (!chatOffered) return "transcript";
  let stored: string | null = null;
  try {
    stored = storage?.getItem(viewModeStorageKey(conversationId)) ?? null;
  } catch {
    // Storage may be refused (a private window, the host's policy): the default holds.
  }
  return stored === "transcript" ? "transcript" : "chat";
}

function browserStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/** The conversation's view mode and its toggle; null toggle when the chat view is not offered. */
export function useViewMode(conversationId: string, chatOffered: boolean): { mode: ViewMode; onToggle: (() => void) | null } {
  const [, setVersion] = useState(0);
  const mode = readViewMode(browserStorage(), conversationId, chatOffered);
  const toggle = useCallback(() => {
    const next: ViewMode = readViewMode(browserStorage(), conversationId, true) === "chat" ? "transcript" : "chat";
    try {
      browserStorage()?.setItem(viewModeStorageKey(conversationId), next);
    } catch {
      // Not kept beyond this page; the toggle still applies now.
    }
    setVersion((version) => version + 1);
  }, [conversationId]);
  return { mode, onToggle: chatOffered ? toggle : null };
}
