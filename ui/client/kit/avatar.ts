import { safeWebUrl } from "./safeLink";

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

/**
 * The picture to load for an avatar, or null when the avatar is text to show.
 * Only a web address or a path on the page's own server is loaded; "//host"
 * counts as a web address, never as a local path.
 */
export function avatarImageSource(avatar: string | null | undefined): string | null {
  if (!avatar) return null;
  const web = safeWebUrl(avatar);
  if (web) return web;
  if (avatar.startsWith("/") && !avatar.startsWith("//") && !avatar.startsWith("/\\")) return avatar;
  return null;
}
