// The feed assembly: a conversation's stored messages become the rows the list
// draws. Pure, so that what the person sees can be checked as a table.
import { isPlainObject } from "../kit/isPlainObject";
import type { ForwardedNote } from "../conversation/forwardedNotes";
import { forwardedNoteText } from "../conversation/forwardedNotes";
import type { Message } from "../conversation/types";
import type { Language, TranslateFunction } from "../i18n/types";
import { relativeTime } from "../kit/format";
import { boundaryRowKey, forwardedRowKey, messageRowKey, paragraphRowKey } from "./rowKeys";
import { asideOf } from "./systemNotes";
import type { Deliverable, FallbackModel, FeedAuthor, FeedRow, ReplyQuote, RowAttachment, Usage, ViewMode } from "./types";

/** What the view around the feed lets the person do; a message that offers none of it leaves no empty row. */
export interface RowAffordances {
  workSession: boolean;
  reply: boolean;
  discard: boolean;
}

export interface FeedInput {
  messages: readonly Message[];
  /** The conversation's own agent, for assistant rows without an author of their own. */
  agent: FeedAuthor;
  viewMode: ViewMode;
  sessionId: string | null;
  forwardedNotes?: readonly ForwardedNote[];
  affordances: RowAffordances;
  t: TranslateFunction;
  language: Language;
  locale?: string;
  now: number;
  /** An agent by id, for rows another agent wrote; null when unknown. */
  agentById: (id: string) => FeedAuthor | null;
}

const CONTINUATION_MS = 5 * 60_000;

const str = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);
const num = (value: unknown): number | null => (typeof value === "number" && Number.isFinite(value) ? value : null);

function usageOf(raw: unknown): Usage | null {
  if (!isPlainObject(raw)) return null;
  const input = num(raw.prompt_tokens) ?? num(raw.input_tokens) ?? 0;
  const output = num(raw.completion_tokens) ?? num(raw.output_tokens) ?? 0;
  return input + output > 0 ? { input, output } : null;
}

function fallbacksOf(raw: unknown): FallbackModel[] {
  if (!Array.isArray(raw)) return [];
  return raw.filter(isPlainObject).flatMap((entry) => {
    const model = str(entry.model);
    return model ? [{ model, category: str(entry.category) ?? "" }] : [];
  });
}

function deliverablesOf(raw: unknown): Deliverable[] {
  if (!Array.isArray(raw)) return [];
  return raw.filter(isPlainObject).flatMap((entry) => {
    const id = str(entry.id) ?? (num(entry.id) !== null ? String(entry.id) : null);
    const filename = str(entry.filename) ?? str(entry.name);
    return id && filename ? [{ id, filename, size: num(entry.size) }] : [];
  });
}

function attachmentsOf(raw: unknown, sessionId: string | null): RowAttachment[] {
  if (!Array.isArray(raw)) return [];
  return raw.filter(isPlainObject).flatMap((entry) => {
    const kind = str(entry.kind);
    const name = str(entry.name) ?? "";
    return kind ? [{ kind, name, path: str(entry.path) ?? "", sessionId }] : [];
  });
}

function replyQuoteOf(raw: unknown): ReplyQuote | null {
  if (!isPlainObject(raw)) return null;
  const messageId = num(raw.message_id);
  if (messageId === null) return null;
  return { messageId, excerpt: str(raw.excerpt) ?? "", selected: raw.selected === true };
}

/** An assistant message's text in the chat view, as trimmed paragraphs. */
export function chatParagraphs(message: Message): string[] {
  const chatText = message.metadata?.chat_text;
  const text = typeof chatText === "string" ? chatText : message.content;
  return text.split(/\n[ \t]*\n/).map((paragraph) => paragraph.trim()).filter((paragraph) => paragraph !== "");
}

function authorOf(message: Message, input: FeedInput, isSystem: boolean): FeedAuthor {
  if (isSystem) return { id: null, name: input.t("conversation.author.system"), avatar: null };
  if (message.role === "user") return { id: "you", name: input.t("conversation.author.you"), avatar: null };
  const own = message.author_agent_id;
  if (own && own !== input.agent.id) return input.agentById(own) ?? { id: own, name: input.t("conversation.author.agent"), avatar: null };
  return input.agent;
}

/** The rows of one message (none, one, or one per paragraph). */
function rowsOfMessage(message: Message, index: number, input: FeedInput): FeedRow[] {
  const metadata = message.metadata ?? {};
  const aside = asideOf(message, input.t, input.language, (id) => input.agentById(id)?.name ?? null, input.locale);
  const heartbeat = metadata.source === "heartbeat";
  const isSystem = heartbeat || aside !== null;
  const key = messageRowKey(message, index);
  const sessionId = message.session_id ?? input.sessionId;
  const stopped = metadata.stopped === "keep";
  const base: FeedRow = {
    key,
    id: message.id ?? null,
    author: authorOf(message, input, isSystem),
    self: message.role === "user" && !isSystem,
    aside,
    time: relativeTime(message.created_at, input.now, input.t),
    at: message.created_at,
    content: message.content,
    blocks: message.blocks ?? [],
    turnEnd: true,
    speakable: message.role === "assistant" && !aside && message.content.trim() !== "",
    speakText: message.content,
    usage: usageOf(metadata.usage),
    usageOnly: false,
    model: str(metadata.model),
    fellBackFrom: fallbacksOf(metadata.fell_back_from),
    failed: metadata.failed === true,
    stopped,
    workSessionId: str(metadata.work_session_id),
    deliverables: deliverablesOf(metadata.deliverables),
    attachments: attachmentsOf(metadata.attachments, sessionId),
    sessionId,
    awaitingReply: message.awaiting_reply === true,
    replyTo: replyQuoteOf(metadata.reply_to),
    viaWhatsApp: message.role === "user" && metadata.via === "whatsapp",
    waDelivery: message.role === "assistant" ? (message.wa_delivery ?? str(metadata.wa_delivery)) : null,
    boundary: null,
    continuation: false,
    streaming: false,
    declined: false,
  };
  if (input.viewMode === "transcript" || message.role !== "assistant" || aside) {
    if (base.content.trim() !== "" || base.blocks.length > 0 || aside || base.attachments.length > 0) return [base];
    return emptyMessageRows(base, input.affordances);
  }
  const paragraphs = chatParagraphs(message);
  if (paragraphs.length === 0) return emptyMessageRows({ ...base, content: "", blocks: [] }, input.affordances);
  const speakText = paragraphs.join("\n");
  return paragraphs.map((paragraph, number) => {
    const last = number === paragraphs.length - 1;
    return {
      ...base,
      key: paragraphRowKey(key, number),
      content: paragraph,
      blocks: [],
      speakText,
      turnEnd: last,
      usage: last ? base.usage : null,
    };
  });
}

/** A message with nothing to read keeps a row only for what can be done with it, else one for its usage. */
function emptyMessageRows(row: FeedRow, affordances: RowAffordances): FeedRow[] {
  const actionable =
    row.deliverables.length > 0 ||
    (affordances.workSession && row.workSessionId !== null) ||
    (affordances.reply && row.awaitingReply) ||
    (affordances.discard && row.stopped);
  if (actionable) return [{ ...row, content: "", blocks: [], speakable: false }];
  if (row.usage) return [{ ...row, content: "", blocks: [], speakable: false, usageOnly: true }];
  return [];
}

/** Whether `row` is drawn under `previous` without its own avatar and name. */
export function continues(previous: FeedRow | undefined, row: FeedRow): boolean {
  if (!previous) return false;
  const plain = (r: FeedRow) => !r.self && !r.boundary && !r.aside;
  if (!plain(previous) || !plain(row)) return false;
  if (previous.author.id !== row.author.id || previous.author.name !== row.author.name) return false;
  if (previous.workSessionId !== null && previous.workSessionId === row.workSessionId) return true;
  const gap = Date.parse(row.at) - Date.parse(previous.at);
  return Number.isFinite(gap) && gap >= 0 && gap < CONTINUATION_MS;
}

/**
 * A line drawn between messages (a forwarded note, a move to another thread): it takes
 * its neighbour's author and time, so continuations read right, and carries nothing else.
 */
function boundaryRow(beside: FeedRow, key: string, boundary: NonNullable<FeedRow["boundary"]>): FeedRow {
  return {
    ...beside,
    key,
    id: null,
    self: false,
    aside: null,
    content: "",
    blocks: [],
    turnEnd: false,
    speakable: false,
    usage: null,
    usageOnly: false,
    deliverables: [],
    attachments: [],
    replyTo: null,
    awaitingReply: false,
    boundary,
  };
}

function forwardedRow(note: ForwardedNote, after: FeedRow, t: TranslateFunction): FeedRow {
  return boundaryRow(after, forwardedRowKey(note.key), { label: forwardedNoteText(note, t), corrected: false, onUndo: null, onOpen: null });
}

/** Marks continuations over the whole list, once every row is in place. */
export function linkContinuations(rows: readonly FeedRow[]): FeedRow[] {
  const out: FeedRow[] = [];
  let previous: FeedRow | undefined;
  for (const row of rows) {
    const continuation = !row.usageOnly && continues(previous, row);
    out.push(continuation === row.continuation ? row : { ...row, continuation });
    if (!row.usageOnly) previous = row;
  }
  return out;
}

/** The rows of one conversation, usage-only rows included (the list leaves them out; the token total counts them). */
export function messageFeed(input: FeedInput): FeedRow[] {
  const notes = input.forwardedNotes ?? [];
  const rows: FeedRow[] = [];
  input.messages.forEach((message, index) => {
    const own = rowsOfMessage(message, index, input);
    rows.push(...own);
    const replied = message.role === "user" ? replyQuoteOf(message.metadata?.reply_to)?.messageId : undefined;
    const last = own.at(-1);
    if (replied === undefined || !last) return;
    for (const note of notes) if (note.messageId === replied) rows.push(forwardedRow(note, last, input.t));
  });
  return linkContinuations(rows);
}

/** The rows the list draws. */
export function visibleRows(rows: readonly FeedRow[]): FeedRow[] {
  return rows.filter((row) => !row.usageOnly);
}

/** The header's token total over every row, usage-only ones included. */
export function tokenTotal(rows: readonly FeedRow[]): Usage {
  return rows.reduce((sum, row) => (row.usage ? { input: sum.input + row.usage.input, output: sum.output + row.usage.output } : sum), { input: 0, output: 0 });
}


/** A routing decision as the unified feed shows it under the row it moved. */
export interface FeedRoutingChip {
  kind: string;
  sessionTitle: string;
  previousSessionId: string;
  corrected: boolean;
}

export interface UnifiedFeedInput extends FeedInput {
  /** The live routing decision a message carries, when it carries one. */
  chipFor: (message: Message) => FeedRoutingChip | null;
  onUndo: (chip: FeedRoutingChip) => void;
  onOpen: (sessionId: string) => void;
}

function boundaryLabel(message: Message, chip: FeedRoutingChip | null, t: TranslateFunction): string {
  const title = message.session_title ?? "";
  if (chip) {
    const where = chip.sessionTitle || title || t("conversation.boundary.earlierThread");
    if (chip.kind === "new") return chip.sessionTitle ? t("conversation.boundary.newThreadTitled", { title: chip.sessionTitle }) : t("conversation.boundary.newThread");
    if (chip.kind === "reply") return t("conversation.boundary.replyingIn", { where });
    return t("conversation.boundary.backTo", { where });
  }
  return `— ${title || t("conversation.boundary.anotherThread")} —`;
}

/**
 * An agent's feed over all its conversations: the rows of each message, with a
 * boundary wherever the conversation changes. A row still waiting for its route
 * stays with the conversation before it.
 */
export function unifiedFeed(input: UnifiedFeedInput): FeedRow[] {
  const rows: FeedRow[] = [];
  let current: string | null = null;
  input.messages.forEach((message, index) => {
    const own = rowsOfMessage(message, index, { ...input, sessionId: message.session_id ?? input.sessionId });
    if (own.length === 0) return;
    const session = message.awaiting_route ? current : (message.session_id ?? current);
    if (current !== null && session !== null && session !== current) {
      const chip = input.chipFor(message);
      const undoable = chip !== null && chip.kind !== "reply" && chip.previousSessionId !== "" && !chip.corrected;
      rows.push(
        boundaryRow(own[0]!, boundaryRowKey(own[0]!.key), {
          label: boundaryLabel(message, chip, input.t),
          corrected: chip?.corrected === true,
          onUndo: undoable ? () => input.onUndo(chip) : null,
          onOpen: session === "pending" ? null : () => input.onOpen(session),
        }),
      );
    }
    if (session !== null) current = session;
    rows.push(...own);
  });
  return linkContinuations(rows);
}
