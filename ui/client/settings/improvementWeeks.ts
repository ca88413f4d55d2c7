const TYPE_NAMES: Record<string, string> = {
  edit_skill: "edit",
  new_skill: "create",
  delete_skill: "delete",
  write_file: "write file",
  remove_file: "remove file",
};

export function improvementType(type: unknown): string {
  const text = typeof type === "string" ? type : "";
  return TYPE_NAMES[text] ?? text;
}

export interface WeekGroup<T> {
  week: string;
  entries: T[];
}

/** Entries grouped by their "week" text, the latest week (in text order) first. */
export function byWeek<T extends { week?: unknown }>(entries: readonly T[]): WeekGroup<T>[] {
  const groups = new Map<string, T[]>();
  for (const entry of entries) {
    const week = typeof entry.week === "string" ? entry.week : "";
    groups.set(week, [...(groups.get(week) ?? []), entry]);
  }
  return [...groups]
    .sort(([a], [b]) => (a < b ? 1 : a > b ? -1 : 0))
    .map(([week, grouped]) => ({ week, entries: grouped }));
}
