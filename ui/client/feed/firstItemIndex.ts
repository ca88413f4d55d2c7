// The virtualised list keeps the first visible row in place while older rows
// are put in front of it only when its first item index falls by exactly the
// number of rows added there, in the same render.

/** The list's first item index before any older page is loaded. */
export const FIRST_ITEM_INDEX = 100_000;

export interface IndexMemory {
  firstKey: string | null;
  index: number;
}

/** The new first item index after the rows changed from `previous` to `keys`. */
export function nextFirstItemIndex(memory: IndexMemory, keys: readonly string[]): IndexMemory {
  const firstKey = keys[0] ?? null;
  if (memory.firstKey === null || firstKey === memory.firstKey) return { firstKey, index: memory.index };
  const added = keys.indexOf(memory.firstKey);
  // The old first row is gone (a reload or another conversation): start over from where we are.
  if (added <= 0) return { firstKey, index: memory.index };
  return { firstKey, index: memory.index - added };
}
