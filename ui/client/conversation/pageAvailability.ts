import { SignInCache } from "../api/signInCache";

/** The probes asked once per sign-in; a failure counts as off and is asked again next time. */
export interface AvailabilityApi {
  getDmChatViewAvailability(): Promise<unknown>;
  getAttachmentsAvailability(): Promise<unknown>;
}

export interface Availability {
  chatView: boolean;
  attachments: boolean;
}

function isOn(body: unknown): boolean {
  if (typeof body === "boolean") return body;
  const record = body as { available?: unknown; enabled?: unknown } | null;
  return record?.available === true || record?.enabled === true;
}

const chatView = new SignInCache(false);
const attachments = new SignInCache(false);

/** Whether the chat view and attachments are offered; each is asked once per sign-in until it answers. */
export function pageAvailability(api: AvailabilityApi): Promise<Availability> {
  return Promise.all([
    chatView.get(() => api.getDmChatViewAvailability().then(isOn)),
    attachments.get(() => api.getAttachmentsAvailability().then(isOn)),
  ]).then(([chat, files]) => ({ chatView: chat, attachments: files }));
}

/** For tests: the next call asks again. */
export function forgetPageAvailability(): void {
  chatView.forget();
  attachments.forget();
}
