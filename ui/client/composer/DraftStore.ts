/** The message a draft answers. */
export interface DraftReply {
  sessionId: string;
  messageId: number;
  excerpt: string;
  selection: string;
  answering: boolean;
}

export interface DraftEntry {
  /** The store's revision at this entry's last change. */
  revision: number;
  text: string;
  files: readonly File[];
  reply: DraftReply | null;
  /** The person tried to send while offline; the message waits here. */
  held: boolean;
}

export type DraftPatch = Partial<Omit<DraftEntry, "revision">>;

const EMPTY: DraftEntry = Object.freeze({ revision: 0, text: "", files: Object.freeze([]) as readonly File[], reply: null, held: false });

function isBlank(text: string): boolean {
  return text.trim() === "";
}

/**
 * Every conversation's unsent text, files and reply target for the page's life (never
 * written to storage: reloading clears them, as the composer's notes say). The revision
 * counter is one for the whole store and only grows, so a view can tell whether the
 * entry it drew is still the current one.
 */
export class DraftStore {
  private entries = new Map<string, DraftEntry>();
  private listeners = new Set<() => void>();
  private revision = 0;

  get(key: string): DraftEntry {
    return this.entries.get(key) ?? EMPTY;
  }

  update(key: string, patch: DraftPatch): DraftEntry {
    this.revision += 1;
    const merged: DraftEntry = { ...this.get(key), ...patch, revision: this.revision };
    if (isBlank(merged.text) && merged.files.length === 0) merged.held = false;
    if (merged.text === "" && merged.files.length === 0 && merged.reply === null) {
      this.entries.delete(key);
    } else {
      this.entries.set(key, merged);
    }
    for (const listener of [...this.listeners]) listener();
    return this.get(key);
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Whether some entry other than `except` holds text or files that were not sent. */
  dirty(except?: string): boolean {
    for (const [key, entry] of this.entries) {
      if (key !== except && (!isBlank(entry.text) || entry.files.length > 0)) return true;
    }
    return false;
  }

  /**
   * While mounted, leaving the page with an unsent draft asks the browser to confirm.
   * The desktop host does not mount the store: its window shows no such prompt.
   */
  mount(target: Pick<Window, "addEventListener" | "removeEventListener"> = window): () => void {
    const onBeforeUnload = (event: BeforeUnloadEvent) => {
      if (!this.dirty()) return;
      event.preventDefault();
      event.returnValue = "";
    };
    target.addEventListener("beforeunload", onBeforeUnload as EventListener);
    return () => target.removeEventListener("beforeunload", onBeforeUnload as EventListener);
  }
}
