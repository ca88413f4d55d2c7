// The two addresses the share dialog hands to the person's own apps. Nothing here sends
// the invitation: WhatsApp or the mail program opens with the message ready.

import { digitsOf } from "./invitePhones";

const CLICK_TO_CHAT = "https://wa.me/";

/**
 * WhatsApp's click-to-chat address: the phone's digits as the path (none for an e-mail
 * invitation, which opens WhatsApp's own share) and the message as "text".
 */
export function whatsappShareAddress(phone: string | null, message: string): string {
  const digits = phone === null ? "" : digitsOf(phone);
  return `${CLICK_TO_CHAT}${digits}?text=${encodeURIComponent(message.replace(/\r\n?/g, "\n"))}`;
}

/** A mail link whose body has every line break as CR LF, as mail wants it. */
export function mailShareAddress(recipient: string, subject: string, message: string): string {
  const body = message.replace(/\r\n|\r|\n/g, "\r\n");
  return `mailto:${encodeURIComponent(recipient.trim())}?subject=${encodeURIComponent(subject)}&body=${encodeURIComponent(body)}`;
}
