// How a member of a team is named and drawn when they have no picture.

export interface NamedMember {
  name?: unknown;
  display_name?: unknown;
  email?: unknown;
}

const filled = (value: unknown): string => (typeof value === "string" ? value.trim() : "");

/** The first of name, display name and e-mail that says something; "" when none does. */
export function memberName(member: NamedMember): string {
  return filled(member.name) || filled(member.display_name) || filled(member.email);
}

const words = (name: string) => name.trim().split(/\s+/).filter((word) => word !== "");
const firstLetter = (word: string) => Array.from(word)[0]!.toLocaleUpperCase();

/** A member's initials: the first letters of the first two words, or "?". */
export function initials(name: string): string {
  const found = words(name).slice(0, 2).map(firstLetter).join("");
  return found === "" ? "?" : found;
}
