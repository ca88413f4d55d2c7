import type { ConversationCallbacks } from "../conversation/useConversation";
import type { DmConversation } from "../conversation/useDmConversation";
import { draftKey } from "../kit/draftKey";
import { newUuid } from "../kit/uuid";
import type { ReadAloudPlayer } from "../speech/useReadAloudPlayer";
import type { VoiceConversationProps } from "./useVoiceConversation";

/**
 * The engine callbacks that read a reply aloud as it streams: each turn gets an id of
 * its own, every delta is fed to the player (which reads only with auto-play on) and
 * the end of a turn flushes what is left. `player` is read when each callback runs.
 */
export function readAloudCallbacks(player: () => ReadAloudPlayer): ConversationCallbacks {
  let turn = newUuid();
  return {
    onTurnStart: () => {
      turn = newUuid();
    },
    onDelta: (text) => player().feedChunk(text, turn),
    onComplete: () => player().flushAutoPlay(),
  };
}

/** The voice conversation's props for a one-session conversation. */
export function dmVoiceProps(sessionId: string, dm: DmConversation, tts: ReadAloudPlayer): VoiceConversationProps {
  const { engine } = dm;
  return {
    sendMessage: (text) => void dm.sendVoice(text),
    stopStreaming: () => engine.stop("keep"),
    hardCancel: () => engine.cancel(),
    retractTurn: () => dm.retractVoice(),
    contentVisible: engine.streamingText.trim() !== "" || engine.streamingBlocks.some((block) => block.type === "tool_call"),
    tts,
    isLoading: dm.awaitingSpokenReply || engine.streaming,
    conversation: draftKey({ kind: "dm", sessionId }),
  };
}
