import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { MicCapture } from "../speech/micCapture";
import { useVoiceConversation, type VoiceConversationProps } from "./useVoiceConversation";

// Only the microphone is faked: each test decides when the person answers the permission.
const mic = vi.hoisted(() => ({ pending: [] as { open(): MicCapture; refuse(): void }[] }));
vi.mock("../speech/micCapture", () => ({
  analyserLevel: () => 0,
  openMicCapture: () =>
    new Promise<MicCapture>((resolve, reject) => {
      mic.pending.push({
        open() {
          const capture = { stream: {} as MediaStream, context: {} as AudioContext, sampleRate: 16000, analyser: null, close: vi.fn() };
          resolve(capture);
          return capture;
        },
        refuse: () => reject(Object.assign(new Error("denied"), { name: "NotAllowedError" })),
      });
    }),
}));

beforeEach(() => {
  vi.useFakeTimers();
  mic.pending = [];
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function voice(conversation = "dm:s-1") {
  const tts = { playingId: null, loadingId: null, autoPlay: true, toggleAutoPlay: vi.fn(), stop: vi.fn(), setOnPlaybackComplete: vi.fn() };
  const props: VoiceConversationProps = {
    sendMessage: vi.fn(),
    stopStreaming: vi.fn(),
    contentVisible: false,
    tts,
    isLoading: false,
    conversation,
  };
  const hook = renderHook((p: VoiceConversationProps) => useVoiceConversation(p), { initialProps: props });
  return { ...hook, props };
}
type Voice = ReturnType<typeof voice>;

describe("the microphone of a voice conversation", () => {
  test.each([
    ["ending it", (hook: Voice) => act(() => hook.result.current.stop())],
    ["leaving the view", (hook: Voice) => hook.unmount()],
    ["moving to another conversation", (hook: Voice) => hook.rerender({ ...hook.props, conversation: "dm:s-2" })],
  ])("is let go when it opens after %s while the permission was pending", async (_, leave) => {
    const hook = voice();
    act(() => hook.result.current.start());
    expect(mic.pending).toHaveLength(1);
    leave(hook);
    const capture = mic.pending[0]!.open();
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(capture.close).toHaveBeenCalled();
    expect(hook.result.current.active).toBe(false);
  });

  test("a start after an abandoned one runs on its own microphone, and the stale refusal does not close it", async () => {
    const hook = voice();
    act(() => hook.result.current.start());
    act(() => hook.result.current.stop());
    act(() => hook.result.current.start());
    expect(mic.pending).toHaveLength(2);
    const second = mic.pending[1]!.open();
    await act(async () => vi.advanceTimersByTimeAsync(0));
    mic.pending[0]!.refuse();
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(hook.result.current.active).toBe(true);
    expect(hook.result.current.state).toBe("LISTENING");
    expect(second.close).not.toHaveBeenCalled();
    act(() => hook.result.current.stop());
    expect(second.close).toHaveBeenCalled();
  });
});

