// A turn's stored or streaming blocks, grouped for drawing: text as Markdown,
// runs of tool blocks as one group (blank text between them does not split it).
import { isPlainObject } from "../kit/isPlainObject";

export interface ToolBlock {
  id: string;
  type: "tool_call" | "tool_result";
  name: string;
  input: unknown;
  result: unknown;
  /** Set on a stored result cut short; the whole is fetched on request. */
  truncated: boolean;
}

export type BlockItem = { kind: "text"; key: string; content: string } | { kind: "tools"; key: string; blocks: ToolBlock[] };

// A streaming turn replaces only the block that changed, so the others keep their
// drawn tool block, and with it their drawing.
const made = new WeakMap<object, ToolBlock>();

function toolBlockOf(raw: Record<string, unknown>, index: number): ToolBlock {
  const known = made.get(raw);
  if (known && known.id === (typeof raw.id === "string" ? raw.id : `block-${index}`)) return known;
  const block = newToolBlock(raw, index);
  made.set(raw, block);
  return block;
}

function newToolBlock(raw: Record<string, unknown>, index: number): ToolBlock {
  const result = raw.tool_result;
  return {
    id: typeof raw.id === "string" ? raw.id : `block-${index}`,
    type: raw.type === "tool_result" ? "tool_result" : "tool_call",
    name: typeof raw.content === "string" ? raw.content : "",
    input: raw.tool_input,
    result,
    truncated: raw.truncated === true || (isPlainObject(result) && result.truncated === true),
  };
}

export function groupBlocks(blocks: readonly unknown[]): BlockItem[] {
  const items: BlockItem[] = [];
  let group: ToolBlock[] | null = null;
  blocks.forEach((raw, index) => {
    if (!isPlainObject(raw)) return;
    if (raw.type === "tool_call" || raw.type === "tool_result") {
      const block = toolBlockOf(raw, index);
      if (group) group.push(block);
      else {
        group = [block];
        items.push({ kind: "tools", key: block.id, blocks: group });
      }
      return;
    }
    if (raw.type !== "text") return;
    const content = typeof raw.content === "string" ? raw.content : "";
    if (content.trim() === "") return;
    group = null;
    items.push({ kind: "text", key: typeof raw.id === "string" ? raw.id : `text-${index}`, content });
  });
  return items;
}
