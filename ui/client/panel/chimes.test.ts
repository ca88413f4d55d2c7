import { afterEach, describe, expect, test } from "vitest";
import { chimeContext, forgetChimeContext, playChime, type ChimeContext } from "./chimes";

/** An audio context that records what each chime schedules, rounded to the millisecond. */
function recordingContext(currentTime: number) {
  const calls: string[] = [];
  const at = (seconds: number) => Math.round(seconds * 1000);
  const destination = { name: "destination" } as unknown as AudioNode;
  let count = 0;
  const context: ChimeContext = {
    currentTime,
    destination,
    createOscillator: () => {
      const id = `osc${count++}`;
      const oscillator = {
        set type(wave: string) {
          calls.push(`${id} ${wave}`);
        },
        frequency: { setValueAtTime: (value: number, time: number) => calls.push(`${id} ${value}Hz @${at(time)}`) },
        connect: (node: { id?: string }) => calls.push(`${id} -> ${node.id}`),
        start: (time: number) => calls.push(`${id} start @${at(time)}`),
        stop: (time: number) => calls.push(`${id} stop @${at(time)}`),
      };
      return oscillator as unknown as OscillatorNode;
    },
    createGain: () => {
      const id = `gain${count - 1}`;
      return {
        id,
        gain: {
          setValueAtTime: (value: number, time: number) => calls.push(`${id} ${value} @${at(time)}`),
          exponentialRampToValueAtTime: (value: number, time: number) => calls.push(`${id} ramp ${value} @${at(time)}`),
        },
        connect: (node: unknown) => calls.push(`${id} -> ${node === destination ? "out" : "?"}`),
      } as unknown as GainNode;
    },
  };
  return { context, calls };
}

describe("the chimes' tones", () => {
  test("chat: two sine tones at 0.18, swelling in 10 ms and stopping 20 ms after they fade", () => {
    const { context, calls } = recordingContext(2);
    playChime(context, "chat");
    expect(calls).toEqual([
      "osc0 sine", "osc0 880Hz @2000", "gain0 0.0001 @2000", "gain0 ramp 0.18 @2010", "gain0 ramp 0.0001 @2090",
      "osc0 -> gain0", "gain0 -> out", "osc0 start @2000", "osc0 stop @2110",
      "osc1 sine", "osc1 1320Hz @2070", "gain1 0.0001 @2070", "gain1 ramp 0.18 @2080", "gain1 ramp 0.0001 @2190",
      "osc1 -> gain1", "gain1 -> out", "osc1 start @2070", "osc1 stop @2210",
    ]);
  });

  test("scheduled: three triangle tones at 0.22", () => {
    const { context, calls } = recordingContext(0);
    playChime(context, "scheduled");
    expect(calls.filter((call) => /Hz|ramp 0.22|stop/.test(call))).toEqual([
      "osc0 660Hz @0", "gain0 ramp 0.22 @10", "osc0 stop @160",
      "osc1 880Hz @160", "gain1 ramp 0.22 @170", "osc1 stop @320",
      "osc2 1175Hz @320", "gain2 ramp 0.22 @330", "osc2 stop @560",
    ]);
    expect(calls.filter((call) => call.endsWith(" triangle"))).toHaveLength(3);
  });
});

describe("the shared audio context", () => {
  afterEach(forgetChimeContext);

  test("is made once and resumed whenever it is suspended", () => {
    let made = 0;
    let resumed = 0;
    const context = { state: "suspended", resume: async () => void resumed++ } as unknown as AudioContext;
    const make = () => {
      made++;
      return context;
    };
    expect(chimeContext(make)).toBe(context);
    expect(chimeContext(make)).toBe(context);
    (context as unknown as { state: string }).state = "running";
    chimeContext(make);
    expect([made, resumed]).toEqual([1, 2]);
  });
});
