import { describe, expect, test } from "vitest";
import {
  adaptiveThreshold,
  bargeInThreshold,
  initialListen,
  isUnfinished,
  listenTick,
  mayRetract,
  nextVoiceState,
  pushWindow,
  TICK_MS,
  trimmedLength,
  windowFires,
  type ListenOutcome,
  type VoiceEvent,
  type VoiceState,
} from "./voiceDetector";

/** Runs the detector over spans of loud and quiet ticks; answers every outcome but "none". */
function run(spans: [level: number, ms: number][], committed = ""): ListenOutcome[] {
  let now = 0;
  let state = initialListen(now);
  now = state.guardUntil;
  const outcomes: ListenOutcome[] = [];
  for (const [level, ms] of spans) {
    for (let elapsed = 0; elapsed < ms; elapsed += TICK_MS) {
      const [next, outcome] = listenTick(state, level, now, committed);
      state = next;
      if (outcome !== "none") outcomes.push(outcome);
      now += TICK_MS;
    }
  }
  return outcomes;
}

describe("the listening detector", () => {
  test("300 ms of speech followed by silence gives no utterance", () => {
    expect(run([[0.2, 300], [0, 2000]])).toEqual(["speech_started", "utterance_dropped"]);
  });

  test("an utterance whose words end with 'the' waits 1,200 ms of silence, not 600", () => {
    expect(run([[0.2, 1000], [0, 800]], "could you open the")).toEqual(["speech_started"]);
    expect(run([[0.2, 1000], [0, 1300]], "could you open the")).toEqual(["speech_started", "utterance_ended"]);
    expect(run([[0.2, 1000], [0, 800]], "could you open it please")).toEqual(["speech_started", "utterance_ended"]);
  });

  test.each([
    [400, "utterance_ended"],
    [399, "utterance_dropped"],
  ])("speech lasting exactly %i ms before the silence gives %s", (lasted, outcome) => {
    let state = initialListen(0);
    const start = state.guardUntil;
    state = listenTick(state, 0.2, start, "")[0];
    state = listenTick(state, 0, start + lasted, "")[0];
    expect(listenTick(state, 0, start + lasted + 600, "")[1]).toBe(outcome);
  });

  test("ignores levels during the guard after re-arming", () => {
    const state = initialListen(0);
    expect(listenTick(state, 0.5, 100, "")[1]).toBe("none");
    expect(listenTick(state, 0.5, 400, "")[1]).toBe("speech_started");
  });
});

describe("the adaptive threshold", () => {
  const spread = (low: number, high: number) => [...Array(20).fill(low), ...Array(20).fill(high)];
  const cases: [string, number[], number][] = [
    ["too little history keeps the current one", Array(24).fill(0.01), 0.04],
    ["noise without speech keeps the current one", Array(40).fill(0.01), 0.04],
    ["a quiet room with speech: the mean of p10 and p75", spread(0.001, 0.1), Math.sqrt(0.001 * 0.1)],
    ["p75 below 0.002 keeps the current one", spread(0.0001, 0.0019), 0.04],
    ["ranks are round(p/100 × (n − 1)) of the sorted levels", Array.from({ length: 40 }, (_, i) => (40 - i) * 0.001), Math.sqrt(0.005 * 0.03)],
    ["p10 is raised to 0.00001", spread(0, 0.01), Math.sqrt(0.00001 * 0.01)],
  ];
  test.each(cases)("%s", (_, history, expected) => {
    expect(adaptiveThreshold(history, 0.04)).toBeCloseTo(expected, 10);
  });
});

describe("unfinished utterances", () => {
  const cases: [string, boolean][] = [
    ["", false],
    ["open the", true],
    ["Open the door.", false],
    ["¿y luego, pero?", true],
    ["I will call you if it rains", true],
    ["if it rains we will stay home", false],
    ["if it rains tomorrow we stay", true],
    ["if it rains tomorrow we stay home", false],
    ["\"THE\"", true],
  ];
  test.each(cases)("%j: %s", (text, unfinished) => {
    expect(isUnfinished(text)).toBe(unfinished);
  });
});

test("a turn may be taken back within 8 s of sending, not after", () => {
  expect(mayRetract(1000, 1000 + 7900)).toBe(true);
  expect(mayRetract(1000, 1000 + 9000)).toBe(false);
});

test("barge-in follows the speaker's level within its bounds, and needs 4 loud ticks of 6", () => {
  expect([null, 0.05, 0.1, 0.5].map(bargeInThreshold)).toEqual([0.15, 0.06, 0.7 * 0.1, 0.15]);
  let window: boolean[] = [];
  for (const loud of [true, false, true, false, true]) window = pushWindow(window, loud, 6);
  expect(windowFires(window, 6, 4)).toBe(false);
  window = pushWindow(window, true, 6);
  expect(windowFires(window, 6, 4)).toBe(true);
});

test("the states change only on the events that apply to them", () => {
  const cases: [VoiceState, VoiceEvent, VoiceState | null][] = [
    ["IDLE", "start", "LISTENING"],
    ["IDLE", "stop", null],
    ["LISTENING", "silence_detected", "TRANSCRIBING"],
    ["LISTENING", "barge_in", null],
    ["TRANSCRIBING", "text_empty", "LISTENING"],
    ["WAITING", "retract", "LISTENING"],
    ["WAITING", "playback_done", null],
    ["AGENT_SPEAKING", "barge_in", "LISTENING"],
    ["AGENT_SPEAKING", "stop", "IDLE"],
  ];
  for (const [state, event, next] of cases) expect(nextVoiceState(state, event), `${state} ${event}`).toBe(next);
});

test("trailing silence is trimmed in 60 ms windows before an upload, keeping one window", () => {
  const samples = new Float32Array(960 * 5);
  samples.fill(0.3, 0, 960 * 2);
  expect(trimmedLength(samples, 0.04)).toBe(960 * 2);
  expect(trimmedLength(new Float32Array(960 * 3), 0.04)).toBe(960);
});
