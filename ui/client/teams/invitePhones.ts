// Phone numbers of invitations: how a typed number is matched against the pending list,
// and how a Mexican number is shown.

/** Digits a match compares: a number's last ten, and it must have at least eight. */
const MATCH_DIGITS = 10;
const MIN_DIGITS = 8;

export const digitsOf = (text: string): string => text.replace(/\D/g, "");

/**
 * The key a typed number is matched by: its last ten digits, or null for fewer than eight
 * digits (too short to say it is the same number).
 */
export function phoneKey(typed: string): string | null {
  const digits = digitsOf(typed);
  return digits.length < MIN_DIGITS ? null : digits.slice(-MATCH_DIGITS);
}

/** Whether a typed number names the invitation's: its key ends the invitation's digits. */
export function samePhone(typed: string, invited: string): boolean {
  const key = phoneKey(typed);
  return key !== null && digitsOf(invited).endsWith(key);
}

/** "+52" and ten digits read as "+52 55 1234 5678"; any other number stays as it is. */
export function shownPhone(address: string): string {
  const found = /^\+52(\d{2})(\d{4})(\d{4})$/.exec(address.replace(/[\s-]/g, ""));
  return found ? `+52 ${found[1]} ${found[2]} ${found[3]}` : address;
}

export interface PendingInvite {
  id: string;
  kind: string;
  address: string;
  status: string;
}

/** The pending invitation of the same kind that a refused new one repeats, if any. */
export function matchingInvite<T extends PendingInvite>(invites: readonly T[], kind: "email" | "phone", typed: string): T | null {
  const email = typed.trim().toLowerCase();
  return (
    invites.find(
      (invite) =>
        invite.status === "pending" &&
        invite.kind === kind &&
        (kind === "email" ? invite.address.trim().toLowerCase() === email : samePhone(typed, invite.address)),
    ) ?? null
  );
}
