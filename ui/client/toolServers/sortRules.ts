import type { TranslateFunction } from "../i18n/types";
import type { Tool, ToolList } from "./records";

export const KINDS = ["read", "change", "irreversible", "off"] as const;
const LIMIT_REASONS = new Set(["count", "size", "total"]);
const OFF_REASONS = new Set(["inputs", "collision", "gone", "count", "size", "total"]);

export interface Partition {
  off: Tool[];
  recheck: Tool[];
  marked: Tool[];
  settled: Tool[];
  unsortedSettled: Tool[];
  moved: Tool[];
  /** Some tools are off because the system offers more than Ovra takes. */
  overLimits: boolean;
}

export function partitionTools(tools: readonly Tool[]): Partition {
  const off = tools.filter((tool) => tool.off_reason !== null);
  const rest = tools.filter((tool) => tool.off_reason === null);
  const recheck = rest.filter((tool) => tool.recheck !== null && !tool.sorted);
  const marked = rest.filter((tool) => tool.flagged && !tool.sorted && tool.recheck === null);
  const settled = rest.filter((tool) => tool.sorted || (!tool.flagged && tool.recheck === null));
  const unsortedSettled = settled.filter((tool) => !tool.sorted);
  return {
    off,
    recheck,
    marked,
    settled,
    unsortedSettled,
    moved: unsortedSettled.filter((tool) => tool.source === "person"),
    overLimits: off.some((tool) => LIMIT_REASONS.has(tool.off_reason!)),
  };
}

export function offReasonText(reason: string, t: TranslateFunction): string {
  return OFF_REASONS.has(reason) ? t(`connect.sort.${reason}`) : t("connect.sort.unknownReason", { reason });
}

export function kindLabel(kind: string, t: TranslateFunction): string {
  return (KINDS as readonly string[]).includes(kind) ? t(`connect.sort.${kind}`) : kind;
}

/** Where a suggestion came from, in words. */
export function sourceText(source: string, system: string, t: TranslateFunction): string {
  if (source === "person") return t("connect.sort.person");
  if (source === "ovra") return t("connect.sort.ovra");
  if (source === "annotation") return t("connect.sort.annotation", { name: system });
  return t("connect.sort.rule");
}

/** Why a tool waits for another look since the last check. */
export function recheckReason(tool: Tool, system: string, t: TranslateFunction): string {
  const kind = kindLabel(tool.kind, t);
  if (tool.recheck === "changed" && tool.source === "person") return t("connect.sort.previous", { kind });
  const reason = t(tool.recheck === "changed" ? "connect.sort.changed" : "connect.sort.new");
  return t("connect.sort.kind", { reason, kind, source: sourceText(tool.source, system, t) });
}

/** The sentences over the list: what is left to do, and what Ovra suggested. */
export function sortingHeading(list: ToolList, firstCounts: ToolList["counts"], system: string, inSetup: boolean, t: TranslateFunction): string[] {
  const part = partitionTools(list.tools);
  if (list.all_sorted) {
    const done = t("connect.sort.done", { count: list.tools.length });
    return inSetup ? [done, t("connect.sort.later", { name: system })] : [done];
  }
  if (part.recheck.length > 0) return [];
  const sentences: string[] = [];
  if (part.overLimits) {
    sentences.push(t("connect.sort.limited", { name: system, total: list.tools.length, off: part.off.length }));
  } else {
    sentences.push(t("connect.sort.blocked", { name: system }));
    sentences.push(t(list.hints ? "connect.sort.hints" : "connect.sort.noHints", { name: system }));
  }
  const offerable = list.tools.length - part.off.length;
  const scope = part.overLimits ? t("connect.sort.scope", { count: offerable }) : "";
  sentences.push(
    t("connect.sort.summary", {
      scope,
      read: firstCounts.read,
      change: firstCounts.change,
      irreversible: firstCounts.irreversible,
      marked: part.marked.length,
    }),
  );
  return sentences;
}

/** The footer under Accept: how many it confirms, the moved ones, and the marked ones left. */
export function acceptFooter(part: Partition, t: TranslateFunction): string {
  const movedKinds = new Set(part.moved.map((tool) => tool.kind));
  let extra = "";
  if (part.moved.length > 0) {
    extra = t("connect.sort.moved", { count: part.moved.length });
    if (movedKinds.size === 1) extra += t("connect.sort.to", { kind: kindLabel([...movedKinds][0]!, t) });
  }
  const sentences = [t("connect.sort.explain", { count: part.unsortedSettled.length, extra })];
  if (part.marked.length > 0) sentences.push(t("connect.sort.separate", { count: part.marked.length }));
  return sentences.join(" ");
}

const HINTS = ["only", "temporary", "edits"] as const;
const CLAIMS = ["sends", "publishes", "posts", "pays", "transfers", "emails", "notifies", "writes", "notRead", "notChange"] as const;

/**
 * The server's reason for a mark, rebuilt in the person's language when it is one
 * of the sentences the client knows. The server's verb forms "publishs" and
 * "notifys" are read as the English words they stand for.
 */
export function markReason(why: string, system: string, tool: string, t: TranslateFunction, en: TranslateFunction): string {
  if (why === en("connect.sort.carry")) return t("connect.sort.carry");
  const sentence = why.replace("it publishs.", "it publishes.").replace("it notifys.", "it notifies.");
  const kind = sentence.endsWith(`Suggested ${en("connect.sort.change")}; look at it yourself.`) ? "change" : "irreversible";
  for (const hint of HINTS) {
    for (const claim of CLAIMS) {
      const values = { system, tool, kind: "", hint: "", claim: "" };
      const english = en("connect.sort.conflict", { ...values, hint: en(`connect.sort.${hint}`), claim: en(`connect.sort.${claim}`), kind: en(`connect.sort.${kind}`) });
      if (english === sentence) {
        return t("connect.sort.conflict", { ...values, hint: t(`connect.sort.${hint}`), claim: t(`connect.sort.${claim}`), kind: t(`connect.sort.${kind}`) });
      }
    }
  }
  return why;
}
