// What the row of the turn that is streaming shows, before and while the reply arrives.
import type { StreamBlock } from "../conversation/types";

export type StreamingView = "declined" | "working" | "considering" | "blocks";

const NOTHING_TO_ADD = "NOTHINGTOADD";

/**
 * A reply that begins like the agent's "nothing to add" marker is held back
 * until it is clearly something else, so the marker itself never flashes up.
 */
export function looksLikeNothingToAdd(text: string): boolean {
  const letters = text.toUpperCase().replace(/[^A-Z]/g, "");
  return letters !== "" && NOTHING_TO_ADD.startsWith(letters);
}

export function streamingView(text: string, blocks: readonly StreamBlock[], declined: boolean): StreamingView {
  if (declined) return "declined";
  if (blocks.some((block) => block.type === "tool_call")) return "blocks";
  if (text.trim() === "") return "working";
  if (looksLikeNothingToAdd(text)) return "considering";
  return "blocks";
}
