import { recordFromInboxItem } from "./approvalRecord";
import type { ApprovalEntry, ApprovalInboxItem, ApprovalRecord } from "./types";

export interface BarRow {
  id: string;
  item?: ApprovalInboxItem;
  card?: ApprovalRecord;
}

const when = (row: BarRow) => Date.parse(row.item?.last_active ?? row.card?.created_at ?? "") || 0;

/**
 * The rows of a conversation's inline approvals: what waits, and what was
 * answered here whose result is still to be seen, newest first; then the ones
 * the user may no longer see, and those known only by their card.
 */
export function barRows(
  items: readonly ApprovalInboxItem[],
  entries: ReadonlyMap<string, ApprovalEntry>,
  scope: string,
  pending: (id: string) => boolean,
): BarRow[] {
  const here = (entry: ApprovalEntry | undefined) => entry?.inline === true && entry.scope === scope;
  const listed = new Set(items.map((item) => item.action_id));
  const shown: BarRow[] = [];
  for (const item of items) {
    const entry = entries.get(item.action_id);
    if (entry?.redacted === true || entry?.dismissed === true) continue;
    if (pending(item.action_id) || here(entry)) shown.push({ id: item.action_id, item, card: entry?.card });
  }
  const tail: BarRow[] = [];
  for (const [id, entry] of entries) {
    if (listed.has(id) || !here(entry) || entry.dismissed === true) continue;
    if (entry.redacted === true) continue;
    if (entry.phase === "ready") continue;
    if (entry.item !== undefined) shown.push({ id, item: entry.item, card: entry.card });
    else if (entry.card !== undefined) tail.push({ id, card: entry.card });
  }
  shown.sort((a, b) => when(b) - when(a));
  const hidden: BarRow[] = [];
  for (const [id, entry] of entries) {
    if (entry.dismissed === true || entry.redacted !== true || !here(entry)) continue;
    hidden.push({ id, item: entry.item, card: entry.card });
  }
  return [...shown, ...hidden, ...tail];
}

/** Whether a row repeats the one before it: same tool, summary and details. */
export function repeatsPrevious(row: BarRow, previous: BarRow | undefined): boolean {
  if (previous === undefined) return false;
  const card = row.card ?? (row.item ? recordFromInboxItem(row.item) : undefined);
  const before = previous.card ?? (previous.item ? recordFromInboxItem(previous.item) : undefined);
  if (card === undefined || before === undefined) return false;
  return (
    card.tool_name === before.tool_name &&
    card.description === before.description &&
    JSON.stringify(card.details) === JSON.stringify(before.details)
  );
}
