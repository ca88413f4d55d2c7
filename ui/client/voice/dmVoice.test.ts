import { expect, test, vi } from "vitest";
import type { DmConversation } from "../conversation/useDmConversation";
import type { ReadAloudPlayer } from "../speech/useReadAloudPlayer";
import { dmVoiceProps, readAloudCallbacks } from "./dmVoice";

test("each streamed turn is fed to the player under an id of its own and flushed when it ends", () => {
  const player = { feedChunk: vi.fn(), flushAutoPlay: vi.fn() } as unknown as ReadAloudPlayer;
  const callbacks = readAloudCallbacks(() => player);
  callbacks.onTurnStart?.();
  callbacks.onDelta?.("Hello. ");
  callbacks.onDelta?.("More.");
  callbacks.onComplete?.();
  callbacks.onTurnStart?.();
  callbacks.onDelta?.("Next turn.");
  const ids = (player.feedChunk as ReturnType<typeof vi.fn>).mock.calls.map(([, id]) => id);
  expect(ids[0]).toBe(ids[1]);
  expect(ids[2]).not.toBe(ids[0]);
  expect(player.flushAutoPlay).toHaveBeenCalledTimes(1);
});

test("a spoken reply counts as visible once it has text or a tool call, and as loading while awaited or streaming", () => {
  const dm = (streamingText: string, tool: boolean, awaiting: boolean, streaming: boolean) =>
    ({
      engine: { streamingText, streamingBlocks: tool ? [{ type: "tool_call" }] : [], streaming, stop: vi.fn(), cancel: vi.fn() },
      awaitingSpokenReply: awaiting,
      sendVoice: vi.fn(),
      retractVoice: vi.fn(),
    }) as unknown as DmConversation;
  const cases: [string, boolean, boolean, boolean, boolean, boolean][] = [
    ["", false, false, false, false, false],
    ["  ", false, true, false, false, true],
    ["Hi", false, false, true, true, true],
    ["", true, false, false, true, false],
  ];
  for (const [text, tool, awaiting, streaming, visible, loading] of cases) {
    const props = dmVoiceProps("s1", dm(text, tool, awaiting, streaming), {} as ReadAloudPlayer);
    expect([props.contentVisible, props.isLoading, props.conversation]).toEqual([visible, loading, "dm:s1"]);
  }
});
