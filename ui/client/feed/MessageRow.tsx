import { memo, useEffect, useRef, useState } from "react";
import { useLanguage } from "../i18n/useLanguage";
import { useTranslate } from "../i18n/useTranslate";
import { deliverableSize } from "../kit/format";
import { Avatar } from "./Avatar";
import { BlocksView } from "./BlocksView";
import { useFeedActions } from "./feedActions";
import { MarkdownView } from "./MarkdownView";
import { fallbackNote, whatsappNoteKey } from "./rowNotes";
import type { FeedRow, RowAttachment } from "./types";
import { Button } from "../kit";

function ImageAttachment({ attachment }: { attachment: RowAttachment }) {
  const { loadMedia } = useFeedActions();
  const t = useTranslate();
  const [state, setState] = useState<{ url?: string; error?: string }>({});
  // Rows are rebuilt with new objects whenever the conversation changes; load again
  // only when the file itself is another one.
  const current = useRef(attachment);
  current.current = attachment;
  const { kind, name, path, sessionId } = attachment;
  useEffect(() => {
    let live = true;
    if (!loadMedia) return;
    loadMedia(current.current).then(
      (url) => live && setState({ url }),
      (error: unknown) => live && setState({ error: error instanceof Error && error.message ? error.message : name }),
    );
    return () => {
      live = false;
    };
  }, [kind, name, path, sessionId, loadMedia]);
  if (state.url) return <img className="block-attachment__image" src={state.url} alt={attachment.name} />;
  if (state.error || !loadMedia) return <span className="block-attachment__failed">{state.error ?? attachment.name}</span>;
  return <span className="block-attachment__placeholder" aria-label={t("conversation.attachment.loading")} />;
}

function Attachments({ attachments }: { attachments: readonly RowAttachment[] }) {
  const shown = attachments.filter((a) => a.kind === "image" || a.kind === "pdf" || a.kind === "video");
  if (shown.length === 0) return null;
  return (
    <div className="block-attachments">
      {shown.map((attachment, index) =>
        attachment.kind === "image" ? (
          <ImageAttachment key={index} attachment={attachment} />
        ) : (
          <span key={index} className={`kit-chip kit-chip--${attachment.kind}`}>
            {attachment.name}
          </span>
        ),
      )}
    </div>
  );
}

function TurnButtons({ row }: { row: FeedRow }) {
  const t = useTranslate();
  const { language } = useLanguage();
  const actions = useFeedActions();
  const fallback = fallbackNote(row.fellBackFrom, row.model, row.failed, t, language);
  const whatsapp = row.self ? null : whatsappNoteKey(row.waDelivery);
  const download = (deliverable: FeedRow["deliverables"][number]) => {
    actions.download?.(deliverable).catch(() => window.alert(t("conversation.download.failed", { filename: deliverable.filename })));
  };
  const id = row.id;
  return (
    <div className="block-turn-end">
      {fallback ? <div className="block-note block-note--fallback">{fallback}</div> : null}
      {whatsapp ? <div className="block-note block-note--whatsapp">{t(whatsapp)}</div> : null}
      {row.deliverables.length > 0 ? (
        <div className="block-deliverables">
          {row.deliverables.map((deliverable) => (
            <Button key={deliverable.id} className="block-deliverable" title={t("conversation.download.title")} onClick={() => download(deliverable)}>
              {deliverable.filename}
              {deliverable.size !== null ? <span className="block-deliverable__size"> {deliverableSize(deliverable.size)}</span> : null}
            </Button>
          ))}
        </div>
      ) : null}
      <div className="block-actions">
        {row.workSessionId && actions.openWorkSession ? (
          <Button onClick={() => actions.openWorkSession!(row.workSessionId!)}>
            {t("conversation.viewWorkSession")}
          </Button>
        ) : null}
        {row.speakable && id !== null && actions.readAloud?.enabled ? (
          <Button
            className={`block-read-aloud${actions.readAloud.playingId === String(id) ? " is-active" : ""}`}
            onClick={() => actions.readAloud!.play(String(id), row.speakText)}
          >
            {t("conversation.readAloud")}
          </Button>
        ) : null}
        {id !== null && actions.hasPrompt?.(id) ? (
          <Button title={t("conversation.inspectTitle")} onClick={() => actions.showPrompt?.(id)}>
            {t("conversation.inspect")}
          </Button>
        ) : null}
        {row.stopped && id !== null && actions.discard ? (
          <>
            <span className="block-note">{t("conversation.stoppedByYou")}</span>
            <Button title={t("conversation.discardTitle")} onClick={() => actions.discard!(id)}>
              {t("conversation.discard")}
            </Button>
          </>
        ) : null}
        {row.awaitingReply && actions.reply ? (
          <>
            <span className="block-note block-note--waiting">{t("conversation.waitingReply")}</span>
            <ReplyButton row={row} />
          </>
        ) : null}
      </div>
    </div>
  );
}

function ReplyButton({ row }: { row: FeedRow }) {
  const t = useTranslate();
  const { reply } = useFeedActions();
  const button = useRef<HTMLButtonElement>(null);
  const onClick = () => {
    // The selection inside this message, if any, becomes the quoted excerpt.
    const selection = window.getSelection();
    const message = button.current?.closest("[data-message-id]");
    const inside = selection && message && selection.rangeCount > 0 && message.contains(selection.getRangeAt(0).commonAncestorContainer);
    reply?.(row, inside ? selection!.toString().trim() : "");
  };
  return (
    <Button ref={button}  title={t("conversation.replyTitle")} onClick={onClick}>
      {t("common.reply")}
    </Button>
  );
}

/** One row of the feed: a boundary, a system note, or someone's words with what belongs to them. */
export const MessageRow = memo(function MessageRow({ row }: { row: FeedRow }) {
  const t = useTranslate();
  const actions = useFeedActions();
  if (row.boundary) {
    const boundary = row.boundary;
    return (
      <div className="shell-boundary" data-row-key={row.key}>
        <span className="shell-boundary__label">{boundary.label}</span>
        {boundary.corrected ? <span className="shell-boundary__corrected">{t("conversation.boundary.corrected")}</span> : null}
        {boundary.onUndo ? (
          <Button onClick={boundary.onUndo}>
            {t("conversation.boundary.undo")}
          </Button>
        ) : null}
        {boundary.onOpen ? (
          <Button onClick={boundary.onOpen}>
            {t("conversation.boundary.openThread")}
          </Button>
        ) : null}
      </div>
    );
  }
  if (row.aside) {
    return (
      <div className={`shell-aside shell-aside--${row.aside.kind}`} data-row-key={row.key} data-message-id={row.id ?? undefined}>
        <div className="shell-aside__label">{row.aside.label}</div>
        {row.aside.body ? <MarkdownView content={row.aside.body} /> : null}
      </div>
    );
  }
  const hasBlocks = row.blocks.length > 0;
  const loadFull = actions.loadFullBlock && row.sessionId ? (blockId: string) => actions.loadFullBlock!(row.sessionId!, blockId) : undefined;
  return (
    <div
      className={`shell-row${row.self ? " shell-row--self" : ""}${row.continuation ? " shell-row--continuation" : ""}`}
      data-row-key={row.key}
      data-message-id={row.id ?? undefined}
    >
      {row.continuation ? null : (
        <div className="shell-row__head">
          <Avatar author={row.author} currentAgentId={actions.currentAgentId} />
          <span className="shell-row__name">{row.author.name}</span>
          <time className="shell-row__time" dateTime={row.at} title={row.at}>
            {row.time}
          </time>
          {row.viaWhatsApp ? <span className="shell-row__via">{t("conversation.whatsapp.via")}</span> : null}
        </div>
      )}
      <div className="shell-row__body">
        {row.replyTo ? (
          <Button className="block-reply-quote" title={t("conversation.replyQuote")} onClick={() => actions.jumpTo?.(row.replyTo!.messageId)}>
            {row.replyTo.excerpt}
          </Button>
        ) : null}
        <Attachments attachments={row.attachments} />
        {hasBlocks ? <BlocksView blocks={row.blocks} loadFull={loadFull} /> : row.content ? <MarkdownView content={row.content} /> : null}
        {row.turnEnd ? <TurnButtons row={row} /> : null}
      </div>
    </div>
  );
});
