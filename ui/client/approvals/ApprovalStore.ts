import type { ApprovalEntry, ApprovalInboxItem } from "./types";

/** The shell's inbox, which the store asks to re-filter or reload. */
export interface ApprovalObserver {
  filterInbox(): void;
  reload(): void;
}

/**
 * The approval entries of one sign-in generation. Entries are only ever
 * replaced, never removed: a dismissed, redacted or finished approval keeps
 * its entry for the page's life, so a reload cannot bring its buttons back.
 */
export class ApprovalStore {
  private entries: ReadonlyMap<string, ApprovalEntry> = new Map();
  private readonly listeners = new Set<() => void>();
  private observer: ApprovalObserver | null = null;

  put(id: string, entry: ApprovalEntry): void {
    const next = new Map(this.entries);
    next.set(id, entry);
    this.entries = next;
    for (const listener of [...this.listeners]) listener();
  }

  /** The current map; a new object after every put, so it suits an external store. */
  snapshot = (): ReadonlyMap<string, ApprovalEntry> => this.entries;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  get(id: string): ApprovalEntry | undefined {
    return this.entries.get(id);
  }

  /** Whether the approval still waits for this user, as far as this page knows. */
  pending(id: string): boolean {
    const entry = this.entries.get(id);
    if (entry === undefined) return true;
    return entry.redacted !== true && entry.recorded !== true && entry.phase !== "done" && entry.phase !== "failed";
  }

  observe(observer: ApprovalObserver): () => void {
    this.observer = observer;
    return () => {
      if (this.observer === observer) this.observer = null;
    };
  }

  filterInbox(): void {
    this.observer?.filterInbox();
  }

  changed(fallback?: () => void): void {
    if (this.observer !== null) this.observer.reload();
    else fallback?.();
  }

  /**
   * The inbox's approvals after a reload: what is no longer pending here goes,
   * and a row the reload no longer lists stays in front while a decision on it
   * is in flight here, so the user keeps seeing what became of it.
   */
  inbox(items: readonly ApprovalInboxItem[], previous: readonly ApprovalInboxItem[]): ApprovalInboxItem[] {
    const fresh = items.filter((item) => this.pending(item.action_id));
    const listed = new Set(items.map((item) => item.action_id));
    const kept = previous.filter((item) => {
      if (listed.has(item.action_id) || !this.pending(item.action_id)) return false;
      const entry = this.entries.get(item.action_id);
      return entry?.choice !== undefined && entry.dismissed !== true;
    });
    return [...kept, ...fresh];
  }
}
