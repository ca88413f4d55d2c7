import type { TranslateFunction } from "../i18n/types";
import type { ApprovalRecord } from "./types";

const PREFIX = "whatsapp:";

/** The WhatsApp account that settled the approval, when one did. */
export function whatsappAccount(record: ApprovalRecord | undefined): string | null {
  const by = record?.settled_by;
  return typeof by === "string" && by.startsWith(PREFIX) ? by.slice(PREFIX.length) : null;
}

function settledTime(iso: string | undefined, now: Date, locale: string | undefined, t: TranslateFunction): string | null {
  if (iso === undefined) return null;
  const when = new Date(iso);
  if (Number.isNaN(when.getTime())) return null;
  const time = new Intl.DateTimeFormat(locale, { hour: "2-digit", minute: "2-digit", hourCycle: "h23" }).format(when);
  const day = (date: Date) => new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
  const days = Math.round((day(now) - day(when)) / 86_400_000);
  if (days === 0) return time;
  if (days === 1) return t("conversation.yesterdayAt", { time });
  const date = new Intl.DateTimeFormat(locale, { day: "numeric", month: "short" }).format(when);
  return `${date} ${time}`;
}

/**
 * "Approved from WhatsApp (label) · 14:05" for an approval answered from a
 * WhatsApp account, or null. `labels` maps account ids to their labels.
 */
export function whatsappLine(
  record: ApprovalRecord | undefined,
  labels: ReadonlyMap<string, string>,
  now: Date,
  locale: string | undefined,
  t: TranslateFunction,
): string | null {
  const account = whatsappAccount(record);
  if (account === null || record === undefined) return null;
  const label = labels.get(account);
  let text: string;
  if (record.status === "applied" || record.status === "approved" || record.status === "failed") {
    text = label !== undefined ? t("conversation.whatsapp.approvedAs", { label }) : t("conversation.whatsapp.approved");
  } else if (record.status === "rejected") {
    text = label !== undefined ? t("conversation.whatsapp.rejectedAs", { label }) : t("conversation.whatsapp.rejected");
  } else {
    return null;
  }
  const time = settledTime(record.settled_at, now, locale, t);
  return time === null ? text : `${text} · ${time}`;
}
