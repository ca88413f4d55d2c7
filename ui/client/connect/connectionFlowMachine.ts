import {
  clearPendingConnect,
  readPendingConnect,
  storePendingConnect,
  type ConnectSurface,
  type Connection,
  type PendingConnect,
  type PendingStorage,
  type SignInProvider,
} from "./pendingConnect";
import { httpsSignInAddress } from "./signInAddress";

/** The one window name every flow uses, so a second flow reuses the same window. */
export const SIGN_IN_WINDOW_NAME = "ovra-connect";
export const SIGN_IN_WINDOW_FEATURES = "width=520,height=720";

/** Polling gives up after this long without an answer that ends the attempt. */
export const SIGN_IN_EXPIRY_MS = 10 * 60 * 1000;

const DEFAULT_POLL_MS = 2000;
const START_ID_POLL_MS = 250;

/** The part of a browser window the flow uses. */
export interface SignInWindow {
  readonly closed: boolean;
  location: { href: string };
  focus(): void;
  close(): void;
}

/**
 * Opens (or finds, by name) the sign-in window; null when none can be had. In the
 * desktop window that is always: its navigation policy never opens a window, and the
 * person follows the sign-in link instead, which goes to their browser.
 */
export type SignInWindowOpener = (url: string, name: string, features: string) => SignInWindow | null;

export interface FlowStep {
  toolkit: string;
  label: string;
  optional?: boolean;
}

export interface StartAnswer {
  attempt_id?: unknown;
  redirect_url?: unknown;
}

export interface CheckAnswer {
  state?: unknown;
  reason?: unknown;
  missing_scopes?: unknown;
  connection?: Connection;
}

export interface FlowFailure {
  reason: string;
  missingScopes: string[];
}

export type FlowPhase = "idle" | "waiting" | "finished";

export interface FlowState {
  phase: FlowPhase;
  stepIndex: number;
  done: Connection[];
  failure: FlowFailure | null;
  /** The https sign-in address, once the server gave one. */
  signInAddress: string | null;
  /** No window could be opened: the person follows the sign-in link instead. */
  windowMissing: boolean;
}

export interface ConnectionFlowOptions {
  provider: SignInProvider;
  steps: readonly FlowStep[];
  replaces?: string | null;
  surface?: ConnectSurface;
  remember?: Record<string, unknown>;
  pollMs?: number;
  start: (body: { provider: SignInProvider; toolkit: string; replaces: string | null }) => Promise<StartAnswer>;
  check: (attemptId: string) => Promise<CheckAnswer>;
  onDone?: (connections: Connection[]) => void;
  onStepDone?: (connection: Connection, step: FlowStep) => void;
  now: () => number;
  openWindow: SignInWindowOpener;
  storage: PendingStorage | null;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (timer: unknown) => void;
}

/**
 * One sign-in flow, step by step, without React: the clock, the window opener, the
 * storage and the timers are handed in, so every timing rule runs under fake timers.
 * A hook subscribes to it and draws `state`.
 */
export class ConnectionFlowMachine {
  private current: FlowState;
  private readonly listeners = new Set<() => void>();
  private popup: SignInWindow | null = null;
  private attemptId: string | null = null;
  private timer: unknown = null;
  /** Bumped whenever an attempt ends, so a late answer of an earlier one is dropped. */
  private run = 0;
  private disposed = false;
  private closedSightings = 0;
  private pollingSince = 0;
  private readonly setTimer: (run: () => void, ms: number) => unknown;
  private readonly clearTimer: (timer: unknown) => void;

  constructor(private readonly options: ConnectionFlowOptions) {
    this.setTimer = options.setTimer ?? ((run, ms) => setTimeout(run, ms));
    this.clearTimer = options.clearTimer ?? ((timer) => clearTimeout(timer as ReturnType<typeof setTimeout>));
    this.current = { phase: "idle", stepIndex: 0, done: [], failure: null, signInAddress: null, windowMissing: false };
  }

  get state(): FlowState {
    return this.current;
  }

  get step(): FlowStep | undefined {
    return this.options.steps[this.current.stepIndex];
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private get surface(): ConnectSurface {
    return this.options.surface ?? "mail";
  }

  private get pollMs(): number {
    return this.options.pollMs ?? DEFAULT_POLL_MS;
  }

  private set(change: Partial<FlowState>): void {
    this.current = { ...this.current, ...change };
    for (const listener of [...this.listeners]) listener();
  }

  /**
   * Attaches the flow to its screen and resumes the stored attempt when it is this
   * flow's own; answers whether it did. A screen mounted again after `dispose` (as
   * React's development checks do) gets a working flow back.
   */
  resume(): boolean {
    this.disposed = false;
    const record = readPendingConnect(this.options.storage, this.options.now());
    if (!record || !this.owns(record)) return false;
    const stepIndex = this.options.steps.findIndex((step) => step.toolkit === record.toolkit);
    const run = ++this.run;
    this.attemptId = record.attemptId;
    this.set({ phase: "waiting", stepIndex, done: record.done, failure: null, signInAddress: null, windowMissing: false });
    if (record.redirectUrl !== undefined && record.redirectUrl !== "") {
      const address = httpsSignInAddress(record.redirectUrl);
      if (!address) {
        this.fail("start", [], record.attemptId);
        return true;
      }
      this.set({ signInAddress: address });
    }
    if (record.attemptId === "") this.awaitStoredId(run);
    else this.beginPolling(run);
    return true;
  }

  private owns(record: PendingConnect): boolean {
    return (
      record.provider === this.options.provider &&
      (record.replaces ?? null) === (this.options.replaces ?? null) &&
      (record.surface ?? "mail") === this.surface &&
      this.options.steps.some((step) => step.toolkit === record.toolkit)
    );
  }

  /** A reload came back before the start request answered: wait for the id to be stored. */
  private awaitStoredId(run: number): void {
    this.schedule(run, Math.min(START_ID_POLL_MS, this.pollMs), () => {
      const record = readPendingConnect(this.options.storage, this.options.now());
      if (!record || !this.owns(record)) {
        this.fail("start", []);
        return;
      }
      if (record.attemptId === "") {
        this.awaitStoredId(run);
        return;
      }
      this.attemptId = record.attemptId;
      const address = record.redirectUrl ? httpsSignInAddress(record.redirectUrl) : null;
      if (record.redirectUrl && !address) {
        this.fail("start", [], record.attemptId);
        return;
      }
      this.set({ signInAddress: address });
      this.beginPolling(run);
    });
  }

  /** "Open {name} sign-in": opens the window at once, then asks the server to start. */
  async open(): Promise<void> {
    const step = this.step;
    if (this.disposed || !step || this.current.phase !== "idle") return;
    const run = ++this.run;
    const record: PendingConnect = {
      ...this.options.remember,
      attemptId: "",
      provider: this.options.provider,
      toolkit: step.toolkit,
      replaces: this.options.replaces ?? null,
      surface: this.surface,
      done: this.current.done,
      startedAt: this.options.now(),
    };
    storePendingConnect(this.options.storage, record);
    // Opened before any request, while the click still counts as the person's own.
    this.popup = this.openNamedWindow();
    this.attemptId = "";
    this.set({ phase: "waiting", failure: null, signInAddress: null, windowMissing: false });
    let answer: StartAnswer;
    try {
      answer = await this.options.start({ provider: this.options.provider, toolkit: step.toolkit, replaces: this.options.replaces ?? null });
    } catch {
      if (run === this.run) this.fail("start", [], "");
      return;
    }
    if (run !== this.run) return;
    const attemptId = typeof answer.attempt_id === "string" ? answer.attempt_id : "";
    const address = httpsSignInAddress(answer.redirect_url);
    if (attemptId === "" || !address) {
      this.fail("start", [], "");
      return;
    }
    this.attemptId = attemptId;
    storePendingConnect(this.options.storage, { ...record, attemptId, redirectUrl: address });
    if (this.popup && !this.popup.closed) this.popup.location.href = address;
    this.set({ signInAddress: address, windowMissing: this.popup === null });
    this.beginPolling(run);
  }

  /** "Show the {name} window": focus it, or open it again at the last address. */
  showWindow(): void {
    if (this.current.phase !== "waiting") return;
    if (this.popup && !this.popup.closed) {
      this.popup.focus();
      return;
    }
    this.popup = this.openNamedWindow();
    const address = this.current.signInAddress;
    if (!this.popup) {
      this.set({ windowMissing: true });
      return;
    }
    if (address && this.isBlank(this.popup)) this.popup.location.href = address;
    this.closedSightings = 0;
    this.popup.focus();
  }

  private isBlank(popup: SignInWindow): boolean {
    try {
      const href = popup.location.href;
      return href === "" || href === "about:blank";
    } catch {
      // A window that has moved to the provider's page cannot be read: it is not empty.
      return false;
    }
  }

  private openNamedWindow(): SignInWindow | null {
    try {
      return this.options.openWindow("", SIGN_IN_WINDOW_NAME, SIGN_IN_WINDOW_FEATURES);
    } catch {
      return null;
    }
  }

  private beginPolling(run: number): void {
    this.pollingSince = this.options.now();
    this.closedSightings = 0;
    this.schedulePoll(run);
  }

  private schedulePoll(run: number): void {
    this.schedule(run, this.pollMs, () => void this.poll(run));
  }

  private schedule(run: number, ms: number, action: () => void): void {
    this.stopTimer();
    this.timer = this.setTimer(() => {
      this.timer = null;
      if (!this.disposed && run === this.run) action();
    }, ms);
  }

  private async poll(run: number): Promise<void> {
    const attemptId = this.attemptId ?? "";
    let answer: CheckAnswer;
    try {
      answer = await this.options.check(attemptId);
    } catch {
      answer = { state: "failed", reason: "error" };
    }
    if (this.disposed || run !== this.run) return;
    if (answer.state === "active" && answer.connection) {
      this.finishStep(answer.connection, attemptId);
      return;
    }
    if (answer.state === "failed" || answer.state === "active") {
      const reason = typeof answer.reason === "string" && answer.reason !== "" ? answer.reason : "error";
      const missing = Array.isArray(answer.missing_scopes) ? answer.missing_scopes.filter((s): s is string => typeof s === "string") : [];
      this.fail(reason, missing, attemptId);
      return;
    }
    // A window the browser never gave cannot have been closed by the person.
    if (this.popup && this.popup.closed) {
      this.closedSightings += 1;
      // The first sighting gets one more check: a sign-in may have finished just before.
      if (this.closedSightings >= 2) {
        this.fail("closed", [], attemptId);
        return;
      }
    } else {
      this.closedSightings = 0;
    }
    if (this.options.now() - this.pollingSince > SIGN_IN_EXPIRY_MS) {
      this.fail("expired", [], attemptId);
      return;
    }
    this.schedulePoll(run);
  }

  private finishStep(connection: Connection, attemptId: string): void {
    this.endAttempt(attemptId);
    const step = this.step!;
    const done = [...this.current.done, connection];
    const next = this.current.stepIndex + 1;
    if (next < this.options.steps.length) {
      this.set({ phase: "idle", stepIndex: next, done, failure: null, signInAddress: null, windowMissing: false });
      this.options.onStepDone?.(connection, step);
      return;
    }
    this.set({ phase: "finished", done, failure: null });
    this.options.onDone?.(done);
  }

  private fail(reason: string, missingScopes: string[], attemptId?: string): void {
    this.endAttempt(attemptId);
    this.set({ phase: "idle", failure: { reason, missingScopes }, windowMissing: false });
  }

  /** Closes the window and drops the stored record (only when it is still this attempt's). */
  private endAttempt(attemptId?: string): void {
    this.run += 1;
    this.stopTimer();
    this.closePopup();
    if (attemptId !== undefined) clearPendingConnect(this.options.storage, attemptId);
    this.attemptId = null;
  }

  /** An optional step's "Skip … for now": moves on, or finishes with what is done. */
  skip(): void {
    const step = this.step;
    if (!step?.optional) return;
    this.leave();
    const next = this.current.stepIndex + 1;
    if (next < this.options.steps.length) {
      this.set({ phase: "idle", stepIndex: next, failure: null, signInAddress: null, windowMissing: false });
      return;
    }
    this.set({ phase: "finished" });
    this.options.onDone?.(this.current.done);
  }

  /** Cancel and Back: drop the record, close the window and stop waiting, then let the caller act. */
  leave(): void {
    this.run += 1;
    this.stopTimer();
    this.closePopup();
    clearPendingConnect(this.options.storage);
    this.attemptId = null;
    if (this.current.phase === "waiting") this.set({ phase: "idle", windowMissing: false });
  }

  /** The screen went away: stop polling, keep the record so a reload can resume. */
  dispose(): void {
    this.disposed = true;
    this.stopTimer();
  }

  private stopTimer(): void {
    if (this.timer !== null) this.clearTimer(this.timer);
    this.timer = null;
  }

  private closePopup(): void {
    try {
      this.popup?.close();
    } catch {
      // A window that is already gone needs no closing.
    }
    this.popup = null;
  }
}
