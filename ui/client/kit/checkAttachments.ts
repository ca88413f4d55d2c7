import type { TranslateFunction } from "../i18n/types";

/** The most files one message may carry. */
export const MAX_ATTACHMENTS = 10;
/** The largest file a message may carry: 50 MiB. */
export const MAX_ATTACHMENT_BYTES = 50 * 1024 * 1024;

export type AttachmentCheck =
  | { ok: false; tooMany: true; max: number }
  | { ok: true; files: File[]; leftOut: File[] };

/**
 * The one check of the files of a message, for the conversation and the
 * composer alike: more than ten files refuse the send; files over 50 MiB are
 * left out and the rest go.
 */
export function checkAttachments(files: readonly File[]): AttachmentCheck {
  if (files.length > MAX_ATTACHMENTS) return { ok: false, tooMany: true, max: MAX_ATTACHMENTS };
  const kept: File[] = [];
  const leftOut: File[] = [];
  for (const file of files) (file.size > MAX_ATTACHMENT_BYTES ? leftOut : kept).push(file);
  return { ok: true, files: kept, leftOut };
}

/** What to tell the person about a check: the refusal, the files left out, or nothing. */
export function attachmentNotice(check: AttachmentCheck, t: TranslateFunction): string | null {
  if (!check.ok) return t("conversation.attachments.tooMany", { max: check.max });
  if (check.leftOut.length === 0) return null;
  const reason = t("conversation.attachments.tooBig");
  const files = check.leftOut.map((file) => `${file.name} (${reason})`).join("; ");
  return t("conversation.attachments.notAttached", { files });
}
