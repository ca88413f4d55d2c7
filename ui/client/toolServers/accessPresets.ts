import type { Grant, Mode, Modes } from "./records";

export type PresetId = "off" | "look-only" | "does-what-i-ask" | "nothing-irreversible" | "custom";

export const PRESETS: readonly { id: Exclude<PresetId, "custom">; modes: Modes }[] = [
  { id: "off", modes: { read: "never", change: "never", irreversible: "never" } },
  { id: "look-only", modes: { read: "always", change: "never", irreversible: "never" } },
  { id: "does-what-i-ask", modes: { read: "always", change: "attended", irreversible: "attended" } },
  { id: "nothing-irreversible", modes: { read: "always", change: "attended", irreversible: "never" } },
];

export const OFF_MODES: Modes = PRESETS[0]!.modes;
export const MODES: readonly Mode[] = ["never", "ask", "attended", "always"];
export const ALL_AGENTS = "*";

export function sameModes(a: Modes, b: Modes): boolean {
  return a.read === b.read && a.change === b.change && a.irreversible === b.irreversible;
}

/** The preset a set of modes makes, or "custom" for any other combination. */
export function presetOf(modes: Modes): PresetId {
  return PRESETS.find((preset) => sameModes(preset.modes, modes))?.id ?? "custom";
}

export function modesOf(preset: Exclude<PresetId, "custom">): Modes {
  return PRESETS.find((candidate) => candidate.id === preset)!.modes;
}

export function pickModes(grant: Grant | Modes): Modes {
  return { read: grant.read, change: grant.change, irreversible: grant.irreversible };
}

/** What an agent may do: its own grant, else the grant for agents created later, else nothing. */
export function effectiveModes(grants: readonly Grant[], agentId: string): Modes {
  const own = grants.find((grant) => grant.agent_id === agentId);
  if (own) return pickModes(own);
  const later = grants.find((grant) => grant.agent_id === ALL_AGENTS);
  return later ? pickModes(later) : OFF_MODES;
}

/** The name of a grant's preset for one agent, as lists of systems show it. */
export function grantPreset(grants: readonly Grant[], agentId: string): PresetId {
  return presetOf(effectiveModes(grants, agentId));
}
