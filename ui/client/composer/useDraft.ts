import { useCallback, useMemo, useSyncExternalStore } from "react";
import type { DraftEntry, DraftReply, DraftStore } from "./DraftStore";

/** One conversation's draft as the composer uses it. */
export interface ComposerDraft extends DraftEntry {
  setReply(reply: DraftReply | null): void;
  setFiles(files: readonly File[]): void;
  setHeld(held: boolean): void;
  /** Another conversation has an unsent draft. */
  otherDraft: boolean;
  /** Running inside the desktop host. */
  desktop: boolean;
  /** The entry's revision is still the one drawn. */
  isCurrent(): boolean;
}

export function useDraft(store: DraftStore, key: string, desktop = false): [string, (text: string) => void, ComposerDraft] {
  const subscribe = useCallback((listener: () => void) => store.subscribe(listener), [store]);
  const entry = useSyncExternalStore(subscribe, () => store.get(key));
  const otherDraft = useSyncExternalStore(subscribe, () => store.dirty(key));
  const setText = useCallback((text: string) => void store.update(key, { text }), [store, key]);
  const draft = useMemo<ComposerDraft>(
    () => ({
      ...entry,
      setReply: (reply) => void store.update(key, { reply }),
      setFiles: (files) => void store.update(key, { files: [...files] }),
      setHeld: (held) => void store.update(key, { held }),
      otherDraft,
      desktop,
      isCurrent: () => store.get(key).revision === entry.revision,
    }),
    [entry, otherDraft, desktop, store, key],
  );
  return [entry.text, setText, draft];
}
