// One colour per author, the same on every screen: a small hash of the author's
// id picks one of ten hues.

const HUES = [190, 265, 330, 35, 150, 215, 300, 95, 255, 15] as const;

/** The accent used for the current agent and for authors without an id. */
export const ACCENT_COLOUR = "var(--color-accent-cyan)";

/** h = h × 31 + code unit, kept as an unsigned 32-bit number. */
export function idHash(id: string): number {
  let hash = 0;
  for (let index = 0; index < id.length; index += 1) hash = (Math.imul(hash, 31) + id.charCodeAt(index)) >>> 0;
  return hash;
}

export function avatarHue(id: string): number {
  return HUES[idHash(id) % HUES.length]!;
}

/** The author's colour; the current agent and an author without id use the accent. */
export function avatarColour(id: string | null | undefined, currentAgentId?: string | null): string {
  if (!id || id === currentAgentId) return ACCENT_COLOUR;
  return `hsl(${avatarHue(id)} 80% 66%)`;
}

/** True when the avatar is a picture's address rather than text to show. */
export function isAvatarAddress(avatar: string): boolean {
  return /^(https?:|data:)/i.test(avatar) || avatar.startsWith("/");
}
