// The small notes under a message: which model answered when the first choice
// could not, and what became of the WhatsApp copy of a reply.
import type { Language, TranslateFunction } from "../i18n/types";
import { joinList } from "../kit/format";
import type { FallbackModel } from "./types";

const CLASS_OF: Readonly<Record<string, string>> = {
  unavailable: "unavailable",
  gone: "unavailable",
  server: "unavailable",
  timeout: "unavailable",
  connection: "unavailable",
  rate_limit: "rateLimited",
  auth: "notAllowed",
  permission: "notAllowed",
  config: "notAllowed",
  not_found: "notFound",
  no_output: "noAnswer",
};

/** The fallback note, or null when no model was skipped or the turn failed. */
export function fallbackNote(
  skipped: readonly FallbackModel[],
  model: string | null,
  failed: boolean,
  t: TranslateFunction,
  language: Language,
): string | null {
  if (failed || skipped.length === 0) return null;
  const by = t("conversation.fallback.answeredBy", { model: model ?? t("conversation.fallback.anotherModel") });
  const names = skipped.map((entry) => entry.model);
  const classes = new Set(skipped.map((entry) => CLASS_OF[entry.category] ?? "failed"));
  if (classes.size === 1) {
    const [only] = classes;
    return t(`conversation.fallback.${only}`, { by, names: names.join(", "), count: names.length });
  }
  return t("conversation.fallback.after", { by, names: joinList(names, language), count: names.length });
}

const WHATSAPP_KEYS: Readonly<Record<string, string>> = {
  sent: "conversation.whatsapp.sent",
  shortened: "conversation.whatsapp.sentShort",
  pending: "conversation.whatsapp.sending",
  failed: "conversation.whatsapp.failed",
  "skipped:forgery_filter": "conversation.whatsapp.heldApproval",
  "skipped:stale_owner": "conversation.whatsapp.outsideWindow",
  "skipped:late": "conversation.whatsapp.late",
};

/** The catalog key of a reply's WhatsApp delivery note, or null when there is none to show. */
export function whatsappNoteKey(delivery: string | null): string | null {
  return delivery ? (WHATSAPP_KEYS[delivery] ?? null) : null;
}
