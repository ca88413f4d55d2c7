/** The probes asked once per page life; a failure counts as off. */
export interface AvailabilityApi {
  getDmChatViewAvailability(): Promise<unknown>;
  getAttachmentsAvailability(): Promise<unknown>;
}

export interface Availability {
  chatView: boolean;
  attachments: boolean;
}

let asked: Promise<Availability> | null = null;

function isOn(body: unknown): boolean {
  if (typeof body === "boolean") return body;
  const record = body as { available?: unknown; enabled?: unknown } | null;
  return record?.available === true || record?.enabled === true;
}

// A probe the client lacks (or one that throws at once) counts as off like a failed one.
const probe = (call: () => Promise<unknown>) => Promise.resolve().then(call).then(isOn, () => false);

/** Whether the chat view and attachments are offered; the server is asked once for the page's life. */
export function pageAvailability(api: AvailabilityApi): Promise<Availability> {
  asked ??= Promise.all([probe(() => api.getDmChatViewAvailability()), probe(() => api.getAttachmentsAvailability())]).then(
    ([chatView, attachments]) => ({ chatView, attachments }),
  );
  return asked;
}

/** For tests: the next call asks again. */
export function forgetPageAvailability(): void {
  asked = null;
}
