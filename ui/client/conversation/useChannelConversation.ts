import { useCallback, useEffect, useMemo, useRef } from "react";
import type { TranslateFunction } from "../i18n/types";
import { captureGeneration } from "../kit/generationGuard";
import { newUuid } from "../kit/uuid";
import type { ConversationApi } from "./conversationApi";
import type { QueuedChip, QueueWhen, StopMode } from "./types";
import { useConversation, type ConversationCallbacks, type ConversationController } from "./useConversation";

export interface ChannelApi {
  getThreadMessages(channel: string, thread: string, page: { limit?: number; before?: string | number }): Promise<unknown>;
  postThreadMessage(channel: string, thread: string, content: string): Promise<unknown>;
  postThreadMessageWithAttachments(channel: string, thread: string, content: string, files: readonly Blob[]): Promise<unknown>;
  queueThreadMessage(channel: string, thread: string, queued: { text: string; when: string; queued_id?: string }): Promise<unknown>;
  cancelThreadQueue(channel: string, thread: string, queuedId: string): Promise<unknown>;
  stopThreadProcessing(channel: string, thread: string, mode: string): Promise<unknown>;
}

/** After a post the shell hears of the activity now and twice more, as the agents wake. */
export const POST_ACTIVITY_AT_MS: readonly number[] = [0, 800, 2500];

export type PostOutcome = { ok: true; notice: string | null } | { ok: false; error: string };

export interface ChannelConversation {
  engine: ConversationController;
  /** Posts over REST; a failure gives the text back and says why. */
  post: (text: string, files?: readonly File[]) => Promise<PostOutcome>;
  queue: (text: string, when: QueueWhen) => void;
  updateChip: (patch: Partial<Pick<QueuedChip, "text" | "when">>) => void;
  cancelChip: () => void;
  stop: (mode: StopMode) => void;
}

function rejectedNotice(reply: unknown, t: TranslateFunction): string | null {
  const rejected = (reply as { attachments_rejected?: unknown } | null)?.attachments_rejected;
  if (!Array.isArray(rejected) || rejected.length === 0) return null;
  const files = rejected
    .map((entry: { name?: unknown; reason?: unknown }) =>
      typeof entry.reason === "string" && entry.reason ? `${String(entry.name ?? "")} (${entry.reason})` : String(entry.name ?? ""),
    )
    .join("; ");
  return t("conversation.attachments.notAttached", { files });
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * A thread of a team channel: history and posts go over REST, the socket
 * follows the thread for the streaming turn.
 */
export function useChannelConversation(
  channelId: string,
  threadId: string,
  api: ChannelApi,
  t: TranslateFunction,
  options: { onActivity?: () => void; callbacks?: ConversationCallbacks } = {},
): ChannelConversation {
  const apiRef = useRef(api);
  apiRef.current = api;
  const activityRef = useRef(options.onActivity);
  activityRef.current = options.onActivity;
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  const history = useMemo<ConversationApi>(
    () => ({ getMessages: (_thread, page) => apiRef.current.getThreadMessages(channelId, threadId, page) }),
    [channelId, threadId],
  );
  const engine = useConversation({ convId: threadId, api: history, ...(options.callbacks ? { callbacks: options.callbacks } : {}) });
  const engineRef = useRef(engine);
  engineRef.current = engine;

  // The thread shown now; a post that answers after the view left it sets no timers.
  const shownThread = useRef<string | null>(null);
  useEffect(() => {
    const shown = `${channelId}/${threadId}`;
    shownThread.current = shown;
    return () => {
      if (shownThread.current === shown) shownThread.current = null;
      for (const timer of timers.current) clearTimeout(timer);
      timers.current = [];
    };
  }, [channelId, threadId]);

  const post = useCallback(
    async (text: string, files: readonly File[] = []): Promise<PostOutcome> => {
      const current = captureGeneration();
      try {
        const reply =
          files.length > 0
            ? await apiRef.current.postThreadMessageWithAttachments(channelId, threadId, text, files)
            : await apiRef.current.postThreadMessage(channelId, threadId, text);
        if (!current()) return { ok: true, notice: null };
        engineRef.current.reload();
        const shown = shownThread.current === `${channelId}/${threadId}`;
        for (const at of POST_ACTIVITY_AT_MS) {
          if (at === 0) activityRef.current?.();
          else if (shown) timers.current.push(setTimeout(() => activityRef.current?.(), at));
        }
        return { ok: true, notice: rejectedNotice(reply, t) };
      } catch (error) {
        if (current()) engineRef.current.local.giveBack(text, files, null);
        return { ok: false, error: errorText(error) };
      }
    },
    [channelId, threadId, t],
  );

  const sendQueued = useCallback(
    (chip: QueuedChip) => {
      apiRef.current.queueThreadMessage(channelId, threadId, { text: chip.text, when: chip.when, queued_id: chip.id }).then(
        (reply) => {
          if (engineRef.current.chip?.id !== chip.id) return;
          if ((reply as { fired_now?: unknown } | null)?.fired_now === true) {
            engineRef.current.local.dropChip(false);
            engineRef.current.reload();
          }
        },
        () => {
          if (engineRef.current.chip?.id === chip.id) engineRef.current.local.dropChip(true);
        },
      );
    },
    [channelId, threadId],
  );

  const queue = useCallback(
    (text: string, when: QueueWhen) => {
      const trimmed = text.trim();
      if (!trimmed) return;
      const chip = { id: newUuid(), text: trimmed, when };
      engineRef.current.local.placeChip(chip);
      sendQueued(chip);
    },
    [sendQueued],
  );

  const updateChip = useCallback(
    (patch: Partial<Pick<QueuedChip, "text" | "when">>) => {
      const chip = engineRef.current.chip;
      if (!chip) return;
      engineRef.current.local.editChip(patch);
      // An edit posts the same queued id again with the new text or timing.
      sendQueued({ ...chip, ...patch });
    },
    [sendQueued],
  );

  const cancelChip = useCallback(() => {
    const chip = engineRef.current.chip;
    if (!chip) return;
    engineRef.current.local.dropChip(false);
    apiRef.current.cancelThreadQueue(channelId, threadId, chip.id).catch(() => {});
  }, [channelId, threadId]);

  const stop = useCallback(
    (mode: StopMode) => {
      engineRef.current.local.showStop(mode);
      apiRef.current.stopThreadProcessing(channelId, threadId, mode).catch(() => {});
    },
    [channelId, threadId],
  );

  return { engine, post, queue, updateChip, cancelChip, stop };
}
