// The notes under a team thread after a post: whom the message woke, and whom it missed
// (not in the channel, or not able to work just now). Pure: texts come through `t`.
import type { Language, TranslateFunction } from "../i18n/types";
import { joinList } from "../kit/format";
import { isPlainObject } from "../kit/isPlainObject";

export const NOTE_LIFETIME_MS = 3 * 60_000;

export interface PostResult {
  messageId: string | number | null;
  woke: string[];
  notMembers: string[];
  unwoken: { id: string; reason: string }[];
}

const ids = (value: unknown): string[] => (Array.isArray(value) ? value.filter((id): id is string => typeof id === "string" && id !== "") : []);

export function readPostResult(value: unknown): PostResult {
  const body = isPlainObject(value) ? value : {};
  const id = body.message_id;
  return {
    messageId: typeof id === "string" || typeof id === "number" ? id : null,
    woke: ids(body.woke),
    notMembers: ids(body.not_members),
    unwoken: (Array.isArray(body.unwoken) ? body.unwoken : [])
      .filter(isPlainObject)
      .filter((entry) => typeof entry.id === "string")
      .map((entry) => ({ id: entry.id as string, reason: typeof entry.reason === "string" ? entry.reason : "" })),
  };
}

export interface WokeNote {
  text: string;
  messageId: string | number | null;
  until: number;
}

export interface MissedNote {
  /** The agents the "Add" button puts into the channel (those not in it). */
  addIds: string[];
  /** The line about them, when any. */
  missedLine: string | null;
  addLabel: string | null;
  /** One line per reason the other agents could not be asked. */
  otherLines: string[];
  until: number;
}

export interface NoteText {
  t: TranslateFunction;
  language: Language;
  nameOf: (agentId: string) => string | null;
}

const capital = (text: string) => text.charAt(0).toLocaleUpperCase() + text.slice(1);

/** The names of some agents joined as a list, with the capitalised form for a sentence's start. */
export function whoOf(agentIds: readonly string[], { t, language, nameOf }: NoteText): { who: string; Who: string; count: number } {
  const who = joinList(agentIds.map((id) => nameOf(id) ?? t("conversation.thread.theAgent")), language);
  return { who, Who: capital(who), count: agentIds.length };
}

/** The notes a post's result gives; each lasts three minutes from `now`. */
export function postNotes(result: PostResult, text: NoteText, now: number): { woke: WokeNote | null; missed: MissedNote | null } {
  const { t } = text;
  const until = now + NOTE_LIFETIME_MS;
  const woke = result.woke.length
    ? { text: t("conversation.thread.woke", { names: whoOf(result.woke, text).who, count: result.woke.length }), messageId: result.messageId, until }
    : null;
  const wokeSet = new Set(result.woke);
  const missedIds = [...new Set(result.notMembers.filter((id) => !wokeSet.has(id)))];
  const missedSet = new Set(missedIds);
  const others = result.unwoken.filter((entry) => !missedSet.has(entry.id) && !wokeSet.has(entry.id));
  const byReason = (noManager: boolean) => [...new Set(others.filter((entry) => (entry.reason === "no_manager") === noManager).map((entry) => entry.id))];
  const otherLines: string[] = [];
  for (const [key, group] of [["conversation.thread.refused", byReason(true)], ["conversation.thread.busy", byReason(false)]] as const) {
    if (group.length) otherLines.push(t(key, whoOf(group, text)));
  }
  if (missedIds.length === 0 && otherLines.length === 0) return { woke, missed: null };
  const missedWho = whoOf(missedIds, text);
  return {
    woke,
    missed: {
      addIds: missedIds,
      missedLine: missedIds.length ? t("conversation.thread.missed", missedWho) : null,
      addLabel: missedIds.length ? (missedIds.length === 1 ? t("conversation.thread.addOne", missedWho) : t("conversation.thread.addMany")) : null,
      otherLines,
      until,
    },
  };
}

/**
 * Whether an agent has answered since the post: some agent message comes after the
 * posted one in the history's order. Ids are never compared as text ("9" sorts after
 * "10"); only when the posted message is not in the history yet are numeric ids compared
 * as numbers.
 */
export function answeredSince(history: readonly { id?: unknown; role?: unknown; author_agent_id?: unknown }[], messageId: string | number | null): boolean {
  if (messageId === null) return false;
  const isAgent = (message: { role?: unknown; author_agent_id?: unknown }) => message.role === "assistant" || (typeof message.author_agent_id === "string" && message.author_agent_id !== "");
  const index = history.findIndex((message) => String(message.id) === String(messageId));
  if (index >= 0) return history.slice(index + 1).some(isAgent);
  const posted = Number(messageId);
  if (!Number.isFinite(posted)) return false;
  return history.some((message) => isAgent(message) && Number.isFinite(Number(message.id)) && Number(message.id) > posted);
}
