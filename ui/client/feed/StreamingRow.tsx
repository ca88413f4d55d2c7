import { memo } from "react";
import type { StreamBlock } from "../conversation/types";
import { useTranslate } from "../i18n/useTranslate";
import { Avatar } from "./Avatar";
import { BlocksView } from "./BlocksView";
import { useFeedActions } from "./feedActions";
import { streamingView } from "./streamingRow";
import type { FeedAuthor } from "./types";

export interface StreamingTurn {
  author: FeedAuthor;
  text: string;
  blocks: readonly StreamBlock[];
  declined: boolean;
}

/** The turn that is streaming: the only row drawn again for every token. */
export const StreamingRow = memo(function StreamingRow({ turn }: { turn: StreamingTurn }) {
  const t = useTranslate();
  const { currentAgentId } = useFeedActions();
  const view = streamingView(turn.text, turn.blocks, turn.declined);
  const textBlocks = turn.blocks.length > 0 ? turn.blocks : [{ id: "stream-text", type: "text", content: turn.text, index: 0 }];
  return (
    <div className={`shell-row shell-row--streaming is-live${view === "declined" ? " shell-row--declined" : ""}`} data-row-key="streaming" data-stream-view={view}>
      <div className="shell-row__head">
        <Avatar author={turn.author} currentAgentId={currentAgentId} />
        <span className="shell-row__name">{turn.author.name}</span>
      </div>
      <div className="shell-row__body">
        {view === "declined" ? <span className="shell-row__muted">{t("conversation.stream.declined")}</span> : null}
        {view === "working" ? <span className="shell-row__muted animate-pulse">{t("conversation.stream.working")}</span> : null}
        {view === "considering" ? <span className="shell-row__muted animate-pulse">{t("conversation.stream.considering")}</span> : null}
        {view === "blocks" ? <BlocksView blocks={textBlocks} streaming /> : null}
      </div>
    </div>
  );
});
