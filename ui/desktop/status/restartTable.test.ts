import { describe, expect, test } from "vitest";
import { APPLYING_LIMIT_MS, RECENT_KEYS_MS, RESTART_IDLE, restartStep, type RestartInput, type RestartModel } from "./restartTable";

function run(inputs: [RestartInput, number][], start: RestartModel = RESTART_IDLE) {
  let model = start;
  const restarts: boolean[] = [];
  for (const [input, now] of inputs) {
    const [next, effects] = restartStep(model, input, now);
    model = next;
    restarts.push(...effects.map((effect) => effect.interrupt));
  }
  return { model, restarts };
}

const view = (status: Record<string, unknown> | null, connected: boolean | null = true): RestartInput => ({
  type: "view",
  connected,
  status,
});

describe("a request", () => {
  test.each([
    ["nothing pending and no keys", { restart_pending: [], busy: [] }, [], "idle", []],
    ["pending and idle", { restart_pending: ["voice_mode"], busy: [] }, [], "applying", [false]],
    ["pending and busy", { restart_pending: ["voice_mode"], busy: ["turn"] }, [], "waiting", []],
    ["its own key before the agent lists it", { busy: [] }, ["voice_mode"], "applying", [false]],
    ["its own key while busy", { busy: ["terminal"] }, ["voice_mode"], "waiting", []],
  ])("with %s ends %s", (_, status, keys, kind, restarts) => {
    const result = run([
      [view(status), 0],
      [{ type: "request", keys }, 10],
    ]);
    expect(result.model.state.kind).toBe(kind);
    expect(result.restarts).toEqual(restarts);
  });

  test("waits for a status when the link is not known yet", () => {
    const waiting = run([[{ type: "request", keys: ["voice_mode"] }, 0]]);
    expect(waiting.model.state.kind).toBe("idle");
    expect(waiting.model.requested).toBe(true);
    const applied = run([[view({ busy: [] }), 100]], waiting.model);
    expect(applied.restarts).toEqual([false]);
  });

  test("counts its own keys only for a short while", () => {
    const asked = run([
      [view(null, false), 0],
      [{ type: "request", keys: ["voice_mode"] }, 0],
    ]);
    const late = run([[view({ busy: [] }), RECENT_KEYS_MS]], asked.model);
    expect(late.model.state.kind).toBe("idle");
    expect(late.model.requested).toBe(false);
    const early = run([[view({ busy: [] }), RECENT_KEYS_MS - 1]], asked.model);
    expect(early.model.state.kind).toBe("applying");
  });
});

describe("the restart's reply", () => {
  const applying = run([
    [view({ restart_pending: ["a"], busy: [] }), 0],
    [{ type: "request", keys: [] }, 0],
  ]).model;

  test.each([
    [{ ok: true }, { kind: "applying" }],
    [{ ok: false, busy: ["approval"] }, { kind: "waiting", busy: ["approval"] }],
    [{ ok: false, error: "No service here." }, { kind: "failed", message: "No service here." }],
    [{ ok: false }, { kind: "failed", message: "fallback" }],
  ])("%j gives %j", (reply, state) => {
    const { model } = run([[{ type: "restarted", reply, fallback: "fallback" }, 5]], applying);
    expect(model.state).toEqual(state);
  });

  test("a reconnection while applying ends it, and only a reconnection", () => {
    const dropped = run([[view({ restart_pending: ["a"], busy: [] }, false), 100]], applying).model;
    expect(dropped.state.kind).toBe("applying");
    const back = run([[view({ restart_pending: [], busy: [] }, true), 200]], dropped).model;
    expect(back.state.kind).toBe("idle");
  });

  test("no reconnection within the limit fails, and the failure clears once nothing is pending", () => {
    const failed = run([[{ type: "applyingExpired", message: "not back" }, APPLYING_LIMIT_MS]], applying).model;
    expect(failed.state).toEqual({ kind: "failed", message: "not back" });
    const stillPending = run([[view({ restart_pending: ["a"], busy: [] }), APPLYING_LIMIT_MS + 1]], failed).model;
    expect(stillPending.state.kind).toBe("failed");
    const cleared = run([[view({ restart_pending: [], busy: [] }), APPLYING_LIMIT_MS + 2]], failed).model;
    expect(cleared.state.kind).toBe("idle");
  });
});

describe("while waiting", () => {
  const waiting = run([
    [view({ restart_pending: ["a"], busy: ["turn"] }), 0],
    [{ type: "request", keys: [] }, 0],
  ]).model;

  test.each([
    [{ ok: true, restart_pending: ["a"], busy: ["turn", "process"] }, { kind: "waiting", busy: ["turn", "process"] }, []],
    [{ ok: true, restart_pending: ["a"], busy: [] }, { kind: "applying" }, [false]],
    [{ ok: true, busy: ["turn"] }, { kind: "idle" }, []],
    [{ ok: false, restart_pending: [], busy: [] }, { kind: "waiting", busy: ["turn"] }, []],
  ])("a poll answering %j gives %j", (reply, state, restarts) => {
    const result = run([[{ type: "polled", reply }, 3000]], waiting);
    expect(result.model.state).toEqual(state);
    expect(result.restarts).toEqual(restarts);
  });

  test("a status change does not restart a busy agent; only Apply now interrupts", () => {
    const quiet = run([[view({ restart_pending: ["a"], busy: [] }), 100]], waiting);
    expect(quiet.restarts).toEqual([]);
    const now = run([[{ type: "applyNow" }, 200]], waiting);
    expect(now.model.state.kind).toBe("applying");
    expect(now.restarts).toEqual([true]);
  });

  test("a poll answering after the wait ended is ignored", () => {
    const idle = run([[{ type: "polled", reply: { ok: true, busy: [] } }, 1]], waiting).model;
    const late = run([[{ type: "polled", reply: { ok: true, restart_pending: ["a"], busy: [] } }, 2]], idle);
    expect(late.restarts).toEqual([]);
    expect(late.model.state.kind).toBe("idle");
  });
});
