// What a conversation of the shell offers beyond its rows: the row actions (images, files,
// work sessions, read-aloud, discard, reply and the quote that jumps back), the header's
// voice, read-aloud, terminal and chat-view controls, the reply strip, and the voice bar.
import { useCallback, useContext, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import type { DraftReply } from "../composer/DraftStore";
import type { ConversationController } from "../conversation/useConversation";
import type { FeedActions } from "../feed/feedActions";
import type { FeedRow, RowAttachment } from "../feed/types";
import { draftKey, type DraftScope } from "../kit/draftKey";
import type { ServicesMap } from "../services/servicesMap";
import type { ReadAloudPlayer } from "../speech/useReadAloudPlayer";
import type { VoiceConversation } from "../voice/useVoiceConversation";
import { VoiceOverlay } from "../voice/VoiceOverlay";
import { ShellDraftsContext } from "./ShellComposer";
import type { TargetContext } from "./shellTargets";

// Whether the workspace terminal is offered, asked once per services object (off on failure).
const terminalOffered = new WeakMap<object, Promise<boolean>>();

function isOn(body: unknown): boolean {
  if (typeof body === "boolean") return body;
  const record = body as { available?: unknown; enabled?: unknown } | null;
  return record?.available === true || record?.enabled === true;
}

/** Whether the terminal service says the workspace terminal is available. */
export function useTerminalOffered(services: ServicesMap | undefined): boolean {
  const [offered, setOffered] = useState(false);
  useEffect(() => {
    const terminal = services?.terminal;
    if (!services || !terminal) return;
    let answer = terminalOffered.get(services);
    if (!answer) {
      answer = Promise.resolve()
        .then(() => terminal.getTerminalAvailability())
        .then(isOn, () => false);
      terminalOffered.set(services, answer);
    }
    let live = true;
    void answer.then((on) => live && setOffered(on));
    return () => {
      live = false;
    };
  }, [services]);
  return offered;
}

/** The reply target kept in the conversation's draft, and the strip that shows it. */
export function useDraftReply(scope: DraftScope): {
  reply: DraftReply | null;
  setReply: (reply: DraftReply | null) => void;
  strip: { excerpt: string; onCancel: () => void } | null;
} {
  const store = useContext(ShellDraftsContext);
  const key = draftKey(scope);
  const reply = useSyncExternalStore(
    useCallback((listener: () => void) => store?.subscribe(listener) ?? (() => undefined), [store]),
    () => store?.get(key).reply ?? null,
  );
  const setReply = useCallback((next: DraftReply | null) => store?.update(key, { reply: next }), [store, key]);
  const strip = useMemo(() => (reply ? { excerpt: reply.selection || reply.excerpt, onCancel: () => setReply(null) } : null), [reply, setReply]);
  return { reply, setReply, strip };
}

export interface FeaturesInput {
  context: TargetContext;
  engine: ConversationController;
  scope: DraftScope;
  /** The session the rows' media and blocks belong to when the row does not say. */
  sessionId: string | null;
  player: ReadAloudPlayer;
  /** Present in the conversations that can be spoken with. */
  voice?: VoiceConversation | null;
  /** Focuses the feed on a message (the reply quote's jump). */
  focusOn: (messageId: number, sessionId: string | null) => void;
}

/** Everything the shell's session and unified views hand the layout beyond their rows. */
export function useConversationFeatures({ context, engine, scope, sessionId, player, voice, focusOn }: FeaturesInput) {
  const { api, services } = context;
  const { setReply, strip } = useDraftReply(scope);
  const reload = engine.reload;
  const latestRows = useRef<readonly FeedRow[]>([]);

  // Kept the same while the conversation is, so that an image is not fetched again when
  // something else the rows offer changes (a message starting to play, say).
  const loadMedia = useCallback(
    async (attachment: RowAttachment) => {
      const owner = attachment.sessionId ?? sessionId;
      if (!owner) throw new Error(attachment.name);
      const blob = await api.fetchSessionMedia(owner, attachment.path);
      return URL.createObjectURL(blob);
    },
    [api, sessionId],
  );
  const actions = useMemo<Omit<FeedActions, "currentAgentId">>(
    () => ({
      loadMedia,
      download: services?.deliverables ? (deliverable) => services.deliverables!.downloadDeliverable(deliverable.id, deliverable.filename) : undefined,
      openWorkSession: (workSessionId) => context.openSession(workSessionId),
      readAloud: player.enabled ? { enabled: true, playingId: player.playingId, loadingId: player.loadingId, play: player.play } : undefined,
      discard: (messageId) => {
        const owner = latestRows.current.find((row) => row.id === messageId)?.sessionId ?? sessionId;
        if (!owner) return;
        api.deleteMessage(owner, messageId).then(reload, reload);
      },
      reply: (row, selection) => {
        if (row.id === null) return;
        setReply({
          sessionId: row.sessionId ?? sessionId ?? "",
          messageId: row.id,
          excerpt: (row.speakText || row.content).slice(0, 200),
          selection,
          answering: row.awaitingReply,
        });
      },
      jumpTo: (messageId) => focusOn(messageId, null),
      loadFullBlock: services?.toolBlocks ? (owner, blockId) => services.toolBlocks!.getSessionBlock(owner, blockId) : undefined,
    }),
    // The player's callbacks are stable; its ids change what the rows show.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [api, services, loadMedia, context.openSession, player.enabled, player.playingId, player.loadingId, reload, setReply, sessionId, focusOn],
  );

  const terminalOffered = useTerminalOffered(services);
  const voiceBar =
    voice?.active === true ? (
      <VoiceOverlay state={voice.state} transcript={voice.transcript} onBargeIn={voice.bargeIn} onEnd={voice.stop} />
    ) : null;
  return {
    actions,
    rememberRows: (rows: readonly FeedRow[]) => {
      latestRows.current = rows;
    },
    affordances: { workSession: true, reply: true, discard: true },
    reply: strip,
    voiceBar,
    header: {
      voice: voice && player.enabled ? { active: voice.active, onToggle: voice.active ? voice.stop : voice.start } : null,
      autoReadAloud: player.enabled ? { on: player.autoPlay, onToggle: player.toggleAutoPlay } : null,
      onTerminal: terminalOffered && context.toggleTerminal ? context.toggleTerminal : undefined,
    },
  };
}
