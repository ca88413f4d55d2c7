import { memo, useState } from "react";
import { useTranslate } from "../i18n/useTranslate";
import { groupBlocks, type ToolBlock } from "./blockGroups";
import { MarkdownView } from "./MarkdownView";
import { ToolCallView } from "./ToolCallView";
import { inputFragment } from "./toolText";
import { ItemButton } from "../kit";

interface ToolRowProps {
  block: ToolBlock;
  running: boolean;
  loadFull?: (blockId: string) => Promise<unknown>;
}

/** Drawn again only when its own block changes: a finished call stays as it was drawn while the turn goes on. */
const ToolCallRow = memo(function ToolCallRow({ block, running, loadFull }: ToolRowProps) {
  const t = useTranslate();
  const [open, setOpen] = useState(false);
  return (
    <div className={`tool-call${open ? " is-open" : ""}`} data-tool={block.name}>
      <ItemButton className="tool-call__head" aria-expanded={open} title={open ? t("tools.hideDetails") : t("tools.showDetails")} onClick={() => setOpen(!open)}>
        {running ? <span className="kit-spinner" aria-hidden="true" /> : null}
        <span className="tool-call__name">{block.name}</span>
        {!open && block.type === "tool_call" ? <span className="tool-call__fragment">{inputFragment(block.input)}</span> : null}
      </ItemButton>
      {open ? <ToolCallView block={block} loadFull={loadFull} /> : null}
    </div>
  );
});

function ToolGroup({ blocks, streaming, loadFull }: { blocks: ToolBlock[]; streaming: boolean; loadFull?: ToolRowProps["loadFull"] }) {
  const t = useTranslate();
  const [expanded, setExpanded] = useState(false);
  const running = (block: ToolBlock) => streaming && block.type === "tool_call" && block.result === undefined;
  if (blocks.length === 1) return <ToolCallRow block={blocks[0]!} running={running(blocks[0]!)} loadFull={loadFull} />;
  const shown = expanded ? blocks : blocks.slice(-1);
  return (
    <div className="tool-group">
      <ItemButton className="tool-group__head" aria-expanded={expanded} onClick={() => setExpanded(!expanded)}>
        {t("tools.calls", { count: blocks.length })} · {expanded ? t("tools.collapse") : t("tools.expand")}
      </ItemButton>
      {shown.map((block) => (
        <ToolCallRow key={block.id} block={block} running={running(block)} loadFull={loadFull} />
      ))}
    </div>
  );
}

interface BlocksViewProps {
  blocks: readonly unknown[];
  streaming?: boolean;
  loadFull?: (blockId: string) => Promise<unknown>;
}

/** A turn's blocks: text as Markdown, runs of tool calls as groups. */
export const BlocksView = memo(function BlocksView({ blocks, streaming = false, loadFull }: BlocksViewProps) {
  return (
    <div className="block-list">
      {groupBlocks(blocks).map((item) =>
        item.kind === "text" ? (
          <MarkdownView key={item.key} content={item.content} growing={streaming} />
        ) : (
          <ToolGroup key={item.key} blocks={item.blocks} streaming={streaming} loadFull={loadFull} />
        ),
      )}
    </div>
  );
});
