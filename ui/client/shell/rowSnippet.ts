// The line under a conversation's title in the lists: what was said last, as plain text.
import type { Language, TranslateFunction } from "../i18n/types";

/** The label of each kind of note the platform writes into a conversation, by its source. */
const NOTE_LABELS: Readonly<Record<string, string>> = {
  delegation_outcome: "conversation.aside.outcome",
  handoff_challenge: "conversation.aside.challenge",
  silent_turn: "conversation.aside.silence",
  abnormal_end: "conversation.aside.abnormal",
  activation_resume: "conversation.aside.resume",
  allowance_refused: "conversation.aside.limit",
};

/**
 * Markdown as the words it shows: code fences and their language go, the code stays;
 * headings, quotes, list marks, emphasis and inline code lose their marks; a link or a
 * picture shows its text. Everything ends up on one line.
 */
export function plainPreview(markdown: string): string {
  return markdown
    .split("\n")
    .filter((line) => !/^\s*(```|~~~)/.test(line))
    .map((line) =>
      line
        .replace(/^\s{0,3}(#{1,6}\s+|>\s?|[-*+]\s+\[[ xX]\]\s+|[-*+]\s+|\d+[.)]\s+)/, "")
        .replace(/!\[([^\]]*)\]\([^)]*\)/g, "$1")
        .replace(/\[([^\]]+)\]\([^)]*\)/g, "$1")
        .replace(/(\*\*|__)(.+?)\1/g, "$2")
        .replace(/(^|[^\w*])[*_]([^*_\s][^*_]*?)[*_](?=[^\w*]|$)/g, "$1$2")
        .replace(/`([^`]+)`/g, "$1"),
    )
    .join(" ")
    .replace(/\s+/g, " ")
    .trim();
}

/**
 * A row's snippet: a note the platform wrote shows its label (in English the note's own
 * words, which the platform writes in English, read as plain text); anything else is the
 * last message as plain text.
 */
export function rowSnippet(row: Readonly<Record<string, unknown>>, t: TranslateFunction, language: Language): string {
  const snippet = typeof row.snippet === "string" ? row.snippet : "";
  const source = typeof row.snippet_source === "string" ? NOTE_LABELS[row.snippet_source] : undefined;
  if (source && (language !== "en" || snippet.trim() === "")) return t(source);
  return plainPreview(snippet);
}
