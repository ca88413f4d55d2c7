// The local records of the welcome after joining a team: one that the sign-up through an
// invitation leaves for the next sign-in, and one per user and team once it was shown.

const PENDING = "ovra_first_run_pending:";
const SEEN = "ovra_first_run_seen:";

export const pendingWelcomeKey = (email: string) => `${PENDING}${email.trim().toLowerCase()}`;
export const seenWelcomeKey = (userId: string, teamId: string) => `${SEEN}${userId}:${teamId}`;

function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/** Marks the team's welcome as shown to this user; true when it had not been shown before. */
export function markWelcomeSeen(userId: string, teamId: string): boolean {
  const store = storage();
  if (!store) return true;
  const key = seenWelcomeKey(userId, teamId);
  if (store.getItem(key) === "1") return false;
  store.setItem(key, "1");
  return true;
}

/** The team of a welcome left for this e-mail at sign-up, read once: the record goes as it is read. */
export function takePendingWelcome(email: string): string | null {
  const store = storage();
  if (!store || email.trim() === "") return null;
  const key = pendingWelcomeKey(email);
  const text = store.getItem(key);
  if (text === null) return null;
  store.removeItem(key);
  try {
    const record: unknown = JSON.parse(text);
    const teamId = record !== null && typeof record === "object" ? (record as { teamId?: unknown }).teamId : undefined;
    return typeof teamId === "string" && teamId !== "" ? teamId : null;
  } catch {
    return null;
  }
}
