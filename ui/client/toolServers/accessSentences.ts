import type { Language, TranslateFunction } from "../i18n/types";
import { joinList } from "../kit/format";
import { presetOf } from "./accessPresets";
import type { HeldBack, Modes } from "./records";
import { toolDisplayName } from "./toolNames";

/** What an agent may do with a system, as one sentence under its selector. */
export function accessSentence(modes: Modes, agent: string, system: string, t: TranslateFunction): string {
  const preset = presetOf(modes);
  if (preset !== "custom") return t(`connect.who.says.${preset}`, { system });
  return t("connect.who.summary", {
    who: agent,
    read: t(modes.read === "always" ? "connect.who.reads" : "connect.who.noRead", { system }),
    change: t(`connect.who.change.${modes.change}`),
    irreversible: t(`connect.who.irreversible.${modes.irreversible}`),
  });
}

/** Why an agent does not see all of a system's tools: the limit it is over and who loses tools. */
export function heldBackSentences(held: HeldBack, agent: string, system: string, language: Language, t: TranslateFunction): string[] {
  const limit = t(held.limit === "size" ? "connect.who.size" : "connect.who.count");
  const tools = joinList(
    held.tools.map((name) => toolDisplayName({ name, title: null })),
    language,
  );
  const why = t(held.last ? "connect.who.last" : "connect.who.later", { system, agent });
  const offered = held.offered.map(([name, count]) => `${name} ${count}`).join(", ");
  const total = held.total > 0 ? held.total : held.offered.reduce((sum, [, count]) => sum + count, 0);
  return [
    t("connect.who.held", { limit, agent, total: held.tools.length, system, tools, why }),
    t("connect.who.offered", { name: agent, total, list: offered }),
  ];
}
