// The org chart the person draws: who each agent reports to (null: the person), with a
// title per seat. Stored as JSON text in the account settings. Reading, pruning, layout
// and the editor's operations are pure.
import { isPlainObject } from "../kit/isPlainObject";

export interface Seat {
  reports_to: string | null;
  title: string;
}

/** Seats in the order they were written, keyed by agent id. */
export type OrgChart = ReadonlyMap<string, Seat>;

export const EMPTY_CHART: OrgChart = new Map();
export const SEAT_TITLE_MAX = 60;

/**
 * Breaks every loop in the chain of command (A→B→A, A→A): walking up from each seat in
 * order, the seat whose boss was already passed on that walk reports to the person
 * instead. Without this the tree and every climb up the chain would never end.
 */
function breakCycles(seats: Map<string, Seat>): void {
  for (const start of seats.keys()) {
    const passed = new Set<string>();
    let current: string | null = start;
    while (current !== null) {
      passed.add(current);
      const seat: Seat = seats.get(current)!;
      if (seat.reports_to !== null && passed.has(seat.reports_to)) {
        seats.set(current, { ...seat, reports_to: null });
        break;
      }
      current = seat.reports_to;
    }
  }
}

/** The stored text as a chart; anything unreadable is no chart at all. */
export function parseChart(stored: unknown): OrgChart | null {
  if (typeof stored !== "string" || stored.trim() === "") return null;
  let value: unknown;
  try {
    value = JSON.parse(stored);
  } catch {
    return null;
  }
  if (!isPlainObject(value) || value.v !== 1 || !isPlainObject(value.seats)) return null;
  const raw = value.seats;
  const seats = new Map<string, Seat>();
  for (const [id, seat] of Object.entries(raw)) {
    const fields = isPlainObject(seat) ? seat : {};
    seats.set(id, {
      reports_to: typeof fields.reports_to === "string" ? fields.reports_to : null,
      title: typeof fields.title === "string" ? fields.title : "",
    });
  }
  for (const [id, seat] of seats) {
    if (seat.reports_to !== null && !seats.has(seat.reports_to)) seats.set(id, { ...seat, reports_to: null });
  }
  breakCycles(seats);
  return seats;
}

/** The text to store: empty for a chart without seats. */
export function serializeChart(chart: OrgChart): string {
  if (chart.size === 0) return "";
  const seats: Record<string, Seat> = {};
  for (const [id, seat] of chart) seats[id] = { reports_to: seat.reports_to, title: seat.title };
  return JSON.stringify({ v: 1, seats });
}

/** The nearest boss up the old chain that is still kept, else the person. */
function keptBoss(chart: OrgChart, id: string, kept: (id: string) => boolean): string | null {
  const passed = new Set([id]);
  let boss = chart.get(id)?.reports_to ?? null;
  while (boss !== null && !kept(boss)) {
    if (passed.has(boss)) return null;
    passed.add(boss);
    boss = chart.get(boss)?.reports_to ?? null;
  }
  return boss;
}

/** The chart without seats of agents that are gone; their reports move up to the nearest kept boss. */
export function pruneChart(chart: OrgChart, existing: ReadonlySet<string>): OrgChart {
  const kept = (id: string) => existing.has(id) && chart.has(id);
  const pruned = new Map<string, Seat>();
  for (const [id, seat] of chart) {
    if (kept(id)) pruned.set(id, { ...seat, reports_to: keptBoss(chart, id, kept) });
  }
  return pruned;
}

export const ROOT = "you";

export function directReports(chart: OrgChart, boss: string | null): string[] {
  return [...chart].filter(([, seat]) => seat.reports_to === boss).map(([id]) => id);
}

/** Whether `id` sits somewhere below `boss`. */
export function isBelow(chart: OrgChart, id: string, boss: string): boolean {
  const passed = new Set<string>();
  let current = chart.get(id)?.reports_to ?? null;
  while (current !== null && !passed.has(current)) {
    if (current === boss) return true;
    passed.add(current);
    current = chart.get(current)?.reports_to ?? null;
  }
  return false;
}

export interface LayoutConstants {
  slot: number;
  rootY: number;
  firstY: number;
  level: number;
  margin: number;
  bottom: number;
}

export const VIEW_LAYOUT: LayoutConstants = { slot: 230, rootY: 62, firstY: 210, level: 190, margin: 40, bottom: 128 };
export const EDITOR_LAYOUT: LayoutConstants = { slot: 190, rootY: 50, firstY: 170, level: 150, margin: 30, bottom: 70 };

export interface PlacedNode {
  /** An agent id, or ROOT for the person. */
  id: string;
  boss: string | null;
  x: number;
  y: number;
  depth: number;
}

export interface ChartLayout {
  nodes: PlacedNode[];
  width: number;
  height: number;
}

/**
 * The tree from the person's root: leaves take consecutive slots from the left, a parent
 * sits midway between its first and last child.
 */
export function layoutChart(chart: OrgChart, c: LayoutConstants): ChartLayout {
  const nodes: PlacedNode[] = [];
  let leaves = 0;
  const yOf = (depth: number) => (depth === 0 ? c.rootY : c.firstY + (depth - 1) * c.level);
  const place = (id: string, boss: string | null, depth: number, seen: Set<string>): number => {
    const children = directReports(chart, id === ROOT ? null : id).filter((child) => !seen.has(child));
    const node: PlacedNode = { id, boss, x: 0, y: yOf(depth), depth };
    nodes.push(node);
    if (children.length === 0) {
      node.x = c.margin + leaves * c.slot + c.slot / 2;
      leaves += 1;
    } else {
      const xs = children.map((child) => place(child, id, depth + 1, new Set([...seen, child])));
      node.x = (xs[0]! + xs[xs.length - 1]!) / 2;
    }
    return node.x;
  };
  place(ROOT, null, 0, new Set());
  const deepest = Math.max(...nodes.map((node) => node.y));
  return { nodes, width: 2 * c.margin + Math.max(1, leaves) * c.slot, height: deepest + c.bottom };
}

/** A line down, across and down, with rounded corners; straight when the ends are level. */
export function elbowPath(x1: number, y1: number, x2: number, y2: number): string {
  if (Math.abs(x2 - x1) < 0.5) return `M ${x1} ${y1} L ${x2} ${y2}`;
  const mid = (y1 + y2) / 2;
  const r = Math.min(12, Math.abs(x2 - x1) / 2, Math.abs(y2 - y1) / 2);
  const dir = x2 > x1 ? 1 : -1;
  return [
    `M ${x1} ${y1}`,
    `L ${x1} ${mid - r}`,
    `Q ${x1} ${mid} ${x1 + dir * r} ${mid}`,
    `L ${x2 - dir * r} ${mid}`,
    `Q ${x2} ${mid} ${x2} ${mid + r}`,
    `L ${x2} ${y2}`,
  ].join(" ");
}

/**
 * Puts a seat (new from the tray, or moved) under a boss; null is the person. Refused
 * (null) when the boss is the seat itself, sits below the seat, or has no seat.
 */
export function putUnder(chart: OrgChart, id: string, boss: string | null): OrgChart | null {
  if (boss !== null && (boss === id || !chart.has(boss) || isBelow(chart, boss, id))) return null;
  const next = new Map(chart);
  next.set(id, { title: chart.get(id)?.title ?? "", reports_to: boss });
  return next;
}

/** Takes a seat off the chart; its direct reports move up to its boss. */
export function removeSeat(chart: OrgChart, id: string): OrgChart {
  const seat = chart.get(id);
  if (!seat) return chart;
  const next = new Map<string, Seat>();
  for (const [other, value] of chart) {
    if (other === id) continue;
    next.set(other, value.reports_to === id ? { ...value, reports_to: seat.reports_to } : value);
  }
  return next;
}

export function setSeatTitle(chart: OrgChart, id: string, title: string): OrgChart {
  const seat = chart.get(id);
  if (!seat) return chart;
  return new Map(chart).set(id, { ...seat, title: title.slice(0, SEAT_TITLE_MAX) });
}
