// System notes: messages the platform wrote into a conversation (a delegated
// task reported back, a turn that ended without a reply, the month's allowance
// used up). They are drawn as asides, not as anyone's words.
import type { Language, TranslateFunction } from "../i18n/types";
import type { Message } from "../conversation/types";
import type { Aside, AsideKind } from "./types";

const KIND_BY_SOURCE: Readonly<Record<string, AsideKind>> = {
  delegation_outcome: "outcome",
  handoff_challenge: "challenge",
  silent_turn: "silence",
  abnormal_end: "abnormal",
  activation_resume: "resume",
  allowance_refused: "limit",
};

const REASON_KEYS: Readonly<Record<string, string>> = {
  context_overflow: "conversation.reason.contextOverflow",
  unknown: "conversation.reason.ovraFault",
  config: "conversation.reason.notSetUp",
  refused_address: "conversation.reason.notSetUp",
};

export function asideKindOf(message: Message): AsideKind | null {
  const source = message.metadata?.source;
  return typeof source === "string" ? (KIND_BY_SOURCE[source] ?? null) : null;
}

function firstLine(text: string): string {
  return text.split("\n")[0]!.trim();
}

function resetDate(raw: unknown, locale: string | undefined): string | null {
  if (typeof raw !== "string" || raw === "") return null;
  const time = Date.parse(raw);
  if (!Number.isFinite(time)) return null;
  return new Intl.DateTimeFormat(locale, { day: "numeric", month: "long", timeZone: "UTC" }).format(time);
}

function abnormalBody(message: Message, t: TranslateFunction): string {
  const metadata = message.metadata ?? {};
  const category = metadata.error_category;
  const said = metadata.said;
  const line = firstLine(message.content);
  if (typeof category === "string" && category !== "") {
    const lead = t(REASON_KEYS[category] ?? "conversation.reason.provider");
    if (typeof said === "string" && said !== "") return t("conversation.reason.said", { lead, said });
    if (line !== "" && !line.includes(": ")) return t("conversation.reason.bare", { lead });
  }
  return line;
}

function labelOf(kind: AsideKind, message: Message, t: TranslateFunction, agentName: (id: string) => string | null, locale: string | undefined): string {
  const metadata = message.metadata ?? {};
  switch (kind) {
    case "outcome": {
      const name = typeof metadata.assignee === "string" ? agentName(metadata.assignee) : null;
      return name ? t("conversation.aside.outcomeBy", { name }) : t("conversation.aside.outcome");
    }
    case "challenge":
      return t("conversation.aside.challenge");
    case "silence":
      return t("conversation.aside.silence");
    case "abnormal":
      return t("conversation.aside.abnormal");
    case "resume":
      return t(metadata.answer_impossible === true ? "conversation.aside.resumeNoAnswer" : "conversation.aside.resume");
    case "limit": {
      const date = resetDate(metadata.resets_on, locale);
      return date ? t("conversation.aside.limitOn", { date }) : t("conversation.aside.limit");
    }
  }
}

/** The first line with text, "**" removed, cut to 139 characters and "…" past 140. */
function headline(content: string): string {
  const line = content.split("\n").map((text) => text.replaceAll("**", "").trim()).find((text) => text !== "") ?? "";
  const chars = Array.from(line);
  return chars.length > 140 ? `${chars.slice(0, 139).join("")}…` : line;
}

/**
 * The aside of a system note, or null for an ordinary message. English notes
 * take their label from the note's own first line, which the platform writes in
 * English; the language is told by its code, never by comparing a text.
 */
export function asideOf(
  message: Message,
  t: TranslateFunction,
  language: Language,
  agentName: (id: string) => string | null,
  locale?: string,
): Aside | null {
  const kind = asideKindOf(message);
  if (!kind) return null;
  let label = labelOf(kind, message, t, agentName, locale);
  let body: string;
  if (kind === "silence" || kind === "limit") body = label;
  else if (kind === "abnormal") body = abnormalBody(message, t);
  else body = message.content.trim();
  if (language === "en" && kind !== "resume") label = headline(message.content) || label;
  if (body.startsWith(label)) body = body.slice(label.length).trim();
  return { kind, label, body };
}
