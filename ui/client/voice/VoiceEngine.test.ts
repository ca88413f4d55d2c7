import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { AllowanceRefusedError } from "../api/errors";
import { VoiceEngine, type VoiceDeps, type VoicePlayer } from "./VoiceEngine";

let clock = 0;
beforeEach(() => {
  vi.useFakeTimers();
  clock = 0;
});
afterEach(() => vi.useRealTimers());

function voice(transcripts: (string | Error)[], options: { conversation?: () => string } = {}) {
  const sent: string[] = [];
  const retracted: string[] = [];
  const player: VoicePlayer = { playingId: null, loadingId: null, autoPlay: true, toggleAutoPlay() {}, stop: vi.fn(), setOnPlaybackComplete() {} };
  const deps: VoiceDeps = {
    sendMessage: (text) => sent.push(text),
    stopStreaming: vi.fn(),
    hardCancel: vi.fn(),
    retractTurn: (text) => retracted.push(text),
    contentVisible: () => false,
    isLoading: () => true,
    player: () => player,
    conversation: options.conversation ?? (() => "dm:s1"),
    openSocket: () => null,
    transcribeRaw: async () => {
      const next = transcripts.shift() ?? "";
      if (next instanceof Error) throw next;
      return { text: next };
    },
    now: () => clock,
    onChange: () => undefined,
  };
  const engine = new VoiceEngine(deps);
  engine.begin();
  return { engine, sent, retracted, player, deps };
}

/** `ms` of sound at `level`, one tick and one 60 ms chunk at a time. */
async function sound(engine: VoiceEngine, level: number, ms: number) {
  for (let t = 0; t < ms; t += 60) {
    engine.chunk(new Float32Array(960).fill(level));
    engine.tick(level);
    clock += 60;
    await vi.advanceTimersByTimeAsync(60);
  }
}

async function sayAndWait(engine: VoiceEngine) {
  await sound(engine, 0, 480);
  await sound(engine, 0.3, 900);
  await sound(engine, 0, 700);
}

test("an utterance goes out as a voice turn, and speaking again within 8 s takes it back and sends both", async () => {
  const { engine, sent, retracted } = voice(["turn on the", "kitchen lights"]);
  await sayAndWait(engine);
  expect(sent).toEqual(["turn on the"]);
  expect(engine.state).toBe("WAITING");
  clock += 2000;
  await sound(engine, 0.3, 300);
  expect(retracted).toEqual(["turn on the"]);
  expect(engine.state).toBe("LISTENING");
  await sound(engine, 0.3, 600);
  await sound(engine, 0, 700);
  expect(sent).toEqual(["turn on the", "turn on the kitchen lights"]);
});

test("speaking 9 s after sending takes nothing back", async () => {
  const { engine, retracted } = voice(["hello there"]);
  await sayAndWait(engine);
  clock += 9000;
  await sound(engine, 0.3, 300);
  expect(retracted).toEqual([]);
  expect(engine.state).toBe("WAITING");
});

test("stopping with a retracted turn held sends it, but never into another conversation", async () => {
  for (const [moved, expected] of [[false, ["hello there", "hello there"]], [true, ["hello there"]]] as const) {
    let conversation = "dm:s1";
    const { engine, sent } = voice(["hello there"], { conversation: () => conversation });
    await sayAndWait(engine);
    await sound(engine, 0.3, 300);
    if (moved) conversation = "dm:s2";
    engine.stop();
    expect(sent, `conversation changed: ${moved}`).toEqual(expected);
  }
});

test("an allowance refusal ends the conversation and drops a held turn", async () => {
  const { engine, sent } = voice(["hello there", new AllowanceRefusedError("No voice minutes left.", false)]);
  await sayAndWait(engine);
  await sound(engine, 0.3, 600);
  await sound(engine, 0, 700);
  expect(engine.refusal).toBe("No voice minutes left.");
  expect(engine.state).toBe("IDLE");
  expect(sent).toEqual(["hello there"]);
});

test("talking over the agent's speech stops the player and the turn, and listens at once", async () => {
  const { engine, player, deps } = voice(["hello there"]);
  await sayAndWait(engine);
  engine.playbackStarted();
  expect(engine.state).toBe("AGENT_SPEAKING");
  await sound(engine, 0.1, 360);
  await sound(engine, 0.3, 180);
  await sound(engine, 0, 180);
  expect(engine.state).toBe("AGENT_SPEAKING");
  await sound(engine, 0.3, 300);
  expect(engine.state).toBe("LISTENING");
  expect(player.stop).toHaveBeenCalled();
  expect(deps.hardCancel).toHaveBeenCalledTimes(1);
});

test("a held turn nobody adds to is sent again after 8 s of quiet", async () => {
  const { engine, sent } = voice(["hello there"]);
  await sayAndWait(engine);
  await sound(engine, 0.3, 240);
  await sound(engine, 0, 8000);
  expect(sent).toEqual(["hello there", "hello there"]);
  expect(engine.state).toBe("WAITING");
});
