/** The refusal codes the engine acts on; any other error code only clears the phase. */
export const REFUSAL_CODES: ReadonlySet<string> = new Set([
  "ATTACHMENTS_DISABLED",
  "ATTACHMENTS_TOO_LARGE",
  "ATTACHMENTS_REFUSED",
  "SESSION_NOT_FOUND",
  "REPLY_TARGET_INVALID",
  "REPLY_WHILE_BUSY",
  "ALLOWANCE_EXHAUSTED",
  "STORAGE_FULL",
]);

/**
 * Refusals about the files of a send. The server may not say which send it
 * refused; then it is the newest one, since files are refused as they arrive.
 */
export const ATTACHMENT_REFUSALS: ReadonlySet<string> = new Set([
  "ATTACHMENTS_DISABLED",
  "ATTACHMENTS_TOO_LARGE",
  "ATTACHMENTS_REFUSED",
  "STORAGE_FULL",
]);
