import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import {
  ConnectionFlowMachine,
  type CheckAnswer,
  type ConnectionFlowOptions,
  type SignInWindow,
  type StartAnswer,
} from "./connectionFlowMachine";
import { PENDING_CONNECT_KEY, type Connection, type PendingStorage } from "./pendingConnect";

const SIGN_IN = "https://accounts.example.com/o/oauth?state=s1";
const gmail: Connection = { id: "c1", provider: "google", toolkit: "gmail", address: "ana@example.com", status: "active" };
const calendar: Connection = { ...gmail, id: "c2", toolkit: "googlecalendar" };

function memoryStorage(): PendingStorage & { values: Map<string, string> } {
  const values = new Map<string, string>();
  return {
    values,
    getItem: (key) => values.get(key) ?? null,
    setItem: (key, value) => void values.set(key, value),
    removeItem: (key) => void values.delete(key),
  };
}

type FakeWindow = { -readonly [K in keyof SignInWindow]: SignInWindow[K] };

function fakeWindow(): FakeWindow {
  return { closed: false, location: { href: "about:blank" }, focus: vi.fn(), close: vi.fn() };
}

/** A flow over fake timers whose check answers from a queue (then "waiting" forever). */
function flow(overrides: Partial<ConnectionFlowOptions> & { answers?: CheckAnswer[]; window?: FakeWindow | null } = {}) {
  const storage = (overrides.storage as ReturnType<typeof memoryStorage>) ?? memoryStorage();
  const answers = [...(overrides.answers ?? [])];
  const popup = overrides.window === undefined ? fakeWindow() : overrides.window;
  const check = vi.fn(async () => answers.shift() ?? { state: "waiting" });
  const onDone = vi.fn();
  const onStepDone = vi.fn();
  const machine = new ConnectionFlowMachine({
    provider: "google",
    steps: [{ toolkit: "gmail", label: "Email" }],
    start: vi.fn(async () => ({ attempt_id: "a1", redirect_url: SIGN_IN })),
    check,
    onDone,
    onStepDone,
    now: () => Date.now(),
    openWindow: vi.fn(() => popup),
    storage,
    ...overrides,
  });
  return { machine, storage, popup, check, onDone, onStepDone };
}

const tick = (ms = 2000) => vi.advanceTimersByTimeAsync(ms);

beforeEach(() => {
  vi.useFakeTimers({ now: 1_800_000_000_000 });
});
afterEach(() => {
  vi.useRealTimers();
});

describe("waiting for the sign-in", () => {
  test("a real window found closed fails only at the second sighting in a row", async () => {
    const { machine, popup } = flow();
    await machine.open();
    expect(popup!.location.href).toBe(SIGN_IN);
    popup!.closed = true;
    await tick();
    expect(machine.state.phase).toBe("waiting");
    await tick();
    expect(machine.state.failure?.reason).toBe("closed");
  });

  test("a sign-in that finished just before its window closed still succeeds", async () => {
    const { machine, popup, onDone } = flow({ answers: [{ state: "waiting" }, { state: "active", connection: gmail }] });
    await machine.open();
    popup!.closed = true;
    await tick();
    await tick();
    expect(onDone).toHaveBeenCalledWith([gmail]);
    expect(machine.state.failure).toBeNull();
  });

  test("with no window the flow offers the link and keeps polling, never counting it closed", async () => {
    const { machine, check, onDone } = flow({ window: null });
    await machine.open();
    expect(machine.state).toMatchObject({ phase: "waiting", windowMissing: true, signInAddress: SIGN_IN });
    await tick(2000 * 20);
    expect(machine.state).toMatchObject({ phase: "waiting", failure: null });
    expect(check.mock.calls.length).toBeGreaterThanOrEqual(20);
    check.mockResolvedValueOnce({ state: "active", connection: gmail });
    await tick();
    expect(onDone).toHaveBeenCalledWith([gmail]);
  });

  test("polling expires after ten minutes, closing the window and dropping the record", async () => {
    const { machine, popup, storage } = flow();
    await machine.open();
    await tick(10 * 60 * 1000);
    expect(machine.state.phase).toBe("waiting");
    await tick();
    expect(machine.state.failure?.reason).toBe("expired");
    expect(popup!.close).toHaveBeenCalled();
    expect(storage.values.has(PENDING_CONNECT_KEY)).toBe(false);
  });

  test.each([
    [{ state: "failed", reason: "missing_scopes", missing_scopes: ["gmail.send"] }, "missing_scopes"],
    [{ state: "failed", reason: "denied" }, "denied"],
    [{ state: "failed" }, "error"],
    [{ state: "active" }, "error"],
  ])("a check answering %o fails with %s", async (answer, reason) => {
    const { machine } = flow({ answers: [answer] });
    await machine.open();
    await tick();
    expect(machine.state).toMatchObject({ phase: "idle", failure: { reason } });
  });

  test("a check that throws ends the attempt with the generic reason", async () => {
    const { machine } = flow({ check: vi.fn(async () => Promise.reject(new Error("offline"))) });
    await machine.open();
    await tick();
    expect(machine.state.failure?.reason).toBe("error");
  });

  test("each finished step but the last is reported, then all finish in step order", async () => {
    const steps = [
      { toolkit: "gmail", label: "Email" },
      { toolkit: "googlecalendar", label: "Calendar", optional: true },
    ];
    const { machine, onDone, onStepDone } = flow({
      steps,
      answers: [{ state: "active", connection: gmail }, { state: "active", connection: calendar }],
    });
    await machine.open();
    await tick();
    expect(onStepDone).toHaveBeenCalledWith(gmail, steps[0]);
    expect(machine.state).toMatchObject({ phase: "idle", stepIndex: 1 });
    await machine.open();
    await tick();
    expect(onStepDone).toHaveBeenCalledTimes(1);
    expect(onDone).toHaveBeenCalledWith([gmail, calendar]);
  });
});

describe("starting the sign-in", () => {
  test.each([
    ["javascript:alert(document.cookie)"],
    ["http://accounts.example.com/o/oauth"],
    ["data:text/html,<script>1</script>"],
    [undefined],
  ])("a sign-in address %s is never opened and fails the start", async (redirect) => {
    const { machine, popup, storage } = flow({ start: vi.fn(async () => ({ attempt_id: "a1", redirect_url: redirect })) });
    await machine.open();
    expect(popup!.location.href).toBe("about:blank");
    expect(popup!.close).toHaveBeenCalled();
    expect(machine.state).toMatchObject({ phase: "idle", failure: { reason: "start" }, signInAddress: null });
    expect(storage.values.has(PENDING_CONNECT_KEY)).toBe(false);
  });

  test("a failed start request closes the window and drops the unanswered record", async () => {
    const { machine, popup, storage } = flow({ start: vi.fn(async () => Promise.reject(new Error("500"))) });
    await machine.open();
    expect(popup!.close).toHaveBeenCalled();
    expect(storage.values.has(PENDING_CONNECT_KEY)).toBe(false);
    expect(machine.state.failure?.reason).toBe("start");
  });

  test("the window opens before the start request, and the record then holds the attempt", async () => {
    const order: string[] = [];
    const storage = memoryStorage();
    const { machine } = flow({
      storage,
      openWindow: vi.fn(() => (order.push("window"), fakeWindow())),
      start: vi.fn(async () => (order.push("start"), { attempt_id: "a1", redirect_url: SIGN_IN })),
      remember: { address: "ana@example.com" },
    });
    await machine.open();
    expect(order).toEqual(["window", "start"]);
    expect(JSON.parse(storage.values.get(PENDING_CONNECT_KEY)!)).toMatchObject({
      attemptId: "a1",
      redirectUrl: SIGN_IN,
      surface: "mail",
      replaces: null,
      address: "ana@example.com",
    });
  });

  test("showing the window again reopens it at the last https address", async () => {
    const first = fakeWindow();
    const second = fakeWindow();
    const openWindow = vi.fn().mockReturnValueOnce(first).mockReturnValueOnce(second);
    const { machine } = flow({ openWindow });
    await machine.open();
    first.closed = true;
    machine.showWindow();
    expect(second.location.href).toBe(SIGN_IN);
    await tick();
    await tick();
    expect(machine.state.phase).toBe("waiting");
  });
});

describe("resuming after a reload", () => {
  const stored = (fields: Record<string, unknown>) =>
    JSON.stringify({
      attemptId: "a1",
      redirectUrl: SIGN_IN,
      provider: "google",
      toolkit: "googlecalendar",
      replaces: "c9",
      surface: "calendar",
      done: [gmail],
      startedAt: Date.now(),
      ...fields,
    });
  const own = { steps: [{ toolkit: "googlecalendar", label: "Calendar" }], replaces: "c9", surface: "calendar" } as const;

  test.each([
    ["its own attempt", {}, own, true],
    ["another provider", { provider: "microsoft" }, own, false],
    ["another connection", { replaces: "c8" }, own, false],
    ["a new sign-in instead of a reconnect", { replaces: null }, own, false],
    ["another surface", { surface: "files" }, own, false],
    ["a record without surface, which is mail's", { surface: undefined }, own, false],
    ["a toolkit outside its steps", { toolkit: "googledrive" }, own, false],
    ["mail's record without surface or replaces", { surface: undefined, replaces: undefined, toolkit: "gmail" }, { steps: [{ toolkit: "gmail", label: "Email" }] }, true],
  ])("%s resumes: %s", (_name, fields, options, resumes) => {
    const storage = memoryStorage();
    storage.values.set(PENDING_CONNECT_KEY, stored(fields));
    const { machine } = flow({ storage, ...options });
    expect(machine.resume()).toBe(resumes);
    expect(machine.state.phase).toBe(resumes ? "waiting" : "idle");
    expect(storage.values.has(PENDING_CONNECT_KEY)).toBe(true);
  });

  test("a resumed attempt polls on and finishes with the earlier steps' connections", async () => {
    const storage = memoryStorage();
    storage.values.set(PENDING_CONNECT_KEY, stored({}));
    const { machine, onDone, check } = flow({ storage, ...own, answers: [{ state: "active", connection: calendar }] });
    machine.resume();
    expect(machine.state.signInAddress).toBe(SIGN_IN);
    await tick();
    expect(check).toHaveBeenCalledWith("a1");
    expect(onDone).toHaveBeenCalledWith([gmail, calendar]);
  });

  test("a stored address that is not https fails the resumed start", () => {
    const storage = memoryStorage();
    storage.values.set(PENDING_CONNECT_KEY, stored({ redirectUrl: "javascript:alert(1)" }));
    const { machine } = flow({ storage, ...own });
    machine.resume();
    expect(machine.state).toMatchObject({ phase: "idle", failure: { reason: "start" }, signInAddress: null });
  });

  test("an attempt without id yet waits for the id to be stored, then polls", async () => {
    const storage = memoryStorage();
    storage.values.set(PENDING_CONNECT_KEY, stored({ attemptId: "", redirectUrl: undefined }));
    const { machine, check } = flow({ storage, ...own });
    machine.resume();
    await tick(1000);
    expect(check).not.toHaveBeenCalled();
    storage.values.set(PENDING_CONNECT_KEY, stored({ attemptId: "a7" }));
    await tick(250 + 2000);
    expect(check).toHaveBeenCalledWith("a7");
    expect(machine.state.phase).toBe("waiting");
  });

  test("an attempt without id whose record disappears fails the start", async () => {
    const storage = memoryStorage();
    storage.values.set(PENDING_CONNECT_KEY, stored({ attemptId: "", redirectUrl: undefined }));
    const { machine } = flow({ storage, ...own });
    machine.resume();
    storage.values.delete(PENDING_CONNECT_KEY);
    await tick(250);
    expect(machine.state.failure?.reason).toBe("start");
  });
});

describe("leaving the flow", () => {
  test("cancel drops the record and closes the window; a late check answer is ignored", async () => {
    let answer: (value: CheckAnswer) => void = () => {};
    const { machine, popup, storage, onDone } = flow({ check: vi.fn(() => new Promise<CheckAnswer>((resolve) => (answer = resolve))) });
    await machine.open();
    await tick();
    machine.leave();
    answer({ state: "active", connection: gmail });
    await tick();
    expect(popup!.close).toHaveBeenCalled();
    expect(storage.values.has(PENDING_CONNECT_KEY)).toBe(false);
    expect(onDone).not.toHaveBeenCalled();
    expect(machine.state.phase).toBe("idle");
  });

  test("a start answer arriving after cancel starts no polling", async () => {
    let answer: (value: { attempt_id: string; redirect_url: string }) => void = () => {};
    const { machine, check, storage } = flow({ start: vi.fn(() => new Promise<StartAnswer>((resolve) => (answer = resolve))) });
    const opening = machine.open();
    machine.leave();
    answer({ attempt_id: "a1", redirect_url: SIGN_IN });
    await opening;
    await tick(10_000);
    expect(check).not.toHaveBeenCalled();
    expect(storage.values.has(PENDING_CONNECT_KEY)).toBe(false);
  });

  test("a screen mounted again after it went away resumes its attempt", async () => {
    const { machine, onDone } = flow({ answers: [{ state: "waiting" }, { state: "active", connection: gmail }] });
    await machine.open();
    machine.dispose();
    expect(machine.resume()).toBe(true);
    await tick();
    await tick();
    expect(onDone).toHaveBeenCalledWith([gmail]);
  });

  test("a gone screen stops polling but keeps the record for a reload", async () => {
    const { machine, check, storage } = flow();
    await machine.open();
    machine.dispose();
    await tick(10_000);
    expect(check).not.toHaveBeenCalled();
    expect(storage.values.has(PENDING_CONNECT_KEY)).toBe(true);
  });
});
