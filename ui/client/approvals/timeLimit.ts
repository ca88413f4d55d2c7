/** How long a status read, a send lookup or a decision may take before it counts as unanswered. */
export const APPROVAL_TIMEOUT_MS = 20_000;

/** The failure of a call that took longer than allowed. */
export class TimedOut extends Error {
  constructor() {
    super("No answer in time.");
  }
}

/** The call's promise, or a TimedOut failure once the time is up: a late answer counts as none. */
export function withinTime<T>(call: () => Promise<T>): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new TimedOut()), APPROVAL_TIMEOUT_MS);
  });
  return Promise.race([Promise.resolve().then(call), late]).finally(() => clearTimeout(timer));
}
