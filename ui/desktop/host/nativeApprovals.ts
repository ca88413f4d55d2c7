import { isPlainObject } from "../../client/kit/isPlainObject";
import type { TranslateFunction } from "../../client/i18n/types";
import type { Reply } from "../desktopCommands";

// The questions the agent asks the desktop side, as the shell lists them. Resolved ids are
// remembered so that a late "approval" event or the first fetch cannot bring back an
// answered question.

export const RESOLVED_IDS = 64;

export interface ApprovalEntry {
  request: Record<string, unknown>;
  busy: boolean;
  error: string | null;
}

/** One native approval as the shell shows it. */
export interface NativeApprovalItem {
  id: string;
  sessionId: string | null;
  agentName: string;
  summary: string;
  detail: string | undefined;
  tag: string;
  canAlways: boolean;
  busy: boolean;
  error: string | null;
}

/** "deny", "allow" or "always". Any other choice is refused before anything is sent: a
 * mistyped choice must never count as consent. */
export type AnswerChoice = string;
const CHOICES: Record<string, { allow: boolean; remember: boolean }> = {
  deny: { allow: false, remember: false },
  allow: { allow: true, remember: false },
  always: { allow: true, remember: true },
};
export type AnswerResult = { ok: true } | { ok: false; error?: string };

export interface ApprovalCommands {
  approvalAnswer(requestId: string, allow: boolean, remember: boolean): Promise<Reply>;
}

const trimmed = (value: unknown) => (typeof value === "string" ? value.trim() : "");

export function approvalItem(entry: ApprovalEntry, t: TranslateFunction): NativeApprovalItem {
  const request = entry.request;
  const agent = request.agent;
  return {
    id: String(request.id),
    sessionId: typeof request.conversation === "string" ? request.conversation : null,
    agentName: typeof agent === "string" && agent !== "" ? agent : t("desktop.approvals.anAgent"),
    summary: trimmed(request.summary) || trimmed(request.action) || t("desktop.approvals.doSomething"),
    detail: typeof request.detail === "string" ? request.detail : undefined,
    tag: t("desktop.computer.title"),
    // Only an exact true means "ask every time", as the native side reads it.
    canAlways: request.always_ask !== true,
    busy: entry.busy,
    error: entry.error,
  };
}

function requestId(request: unknown): string | null {
  return isPlainObject(request) && typeof request.id === "string" && request.id !== "" ? request.id : null;
}

export class NativeApprovals {
  private entries: ApprovalEntry[] = [];
  private resolved: string[] = [];
  private resolvedBeforeLoad = new Set<string>();
  private inFlight = new Set<string>();
  private expiredInFlight = new Set<string>();
  private loaded = false;
  private disconnected = false;
  private listeners = new Set<() => void>();

  constructor(
    private readonly commands: ApprovalCommands,
    private readonly t: TranslateFunction,
  ) {}

  subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  snapshot = (): readonly ApprovalEntry[] => this.entries;

  private set(entries: ApprovalEntry[]) {
    this.entries = entries;
    this.listeners.forEach((listener) => listener());
  }

  private patch(id: string, change: Partial<ApprovalEntry>) {
    this.set(this.entries.map((entry) => (entry.request.id === id ? { ...entry, ...change } : entry)));
  }

  private without(id: string) {
    this.set(this.entries.filter((entry) => entry.request.id !== id));
  }

  /** An agent event from "edge://event"; others are ignored. */
  onEvent(event: unknown) {
    if (!isPlainObject(event)) return;
    if (event.event === "approval") {
      const id = requestId(event.request);
      if (id === null || this.resolved.includes(id)) return;
      const rest = this.entries.filter((entry) => entry.request.id !== id);
      this.set([...rest, { request: event.request as Record<string, unknown>, busy: false, error: null }]);
    } else if (event.event === "approval.resolved" && typeof event.request_id === "string") {
      const id = event.request_id;
      if (!this.loaded) this.resolvedBeforeLoad.add(id);
      this.resolved.push(id);
      while (this.resolved.length > RESOLVED_IDS) this.resolved.shift();
      if (this.inFlight.has(id) && event.expired) this.expiredInFlight.add(id);
      this.without(id);
    }
  }

  /** The first fetch's requests go in front of what events brought meanwhile. */
  onLoaded(requests: unknown) {
    if (this.disconnected) return;
    this.loaded = true;
    const listed = new Set(this.entries.map((entry) => entry.request.id));
    const fetched = (Array.isArray(requests) ? requests : []).filter((request): request is Record<string, unknown> => {
      const id = requestId(request);
      return id !== null && !listed.has(id) && !this.resolvedBeforeLoad.has(id);
    });
    this.set([...fetched.map((request) => ({ request, busy: false, error: null })), ...this.entries]);
  }

  onConnection(connected: boolean) {
    if (connected) return;
    this.disconnected = true;
    this.set([]);
  }

  async answer(id: string, choice: AnswerChoice): Promise<AnswerResult> {
    const decided = Object.hasOwn(CHOICES, choice) ? CHOICES[choice] : undefined;
    if (!decided) return { ok: false, error: this.t("desktop.common.didNotWork") };
    const { allow, remember } = decided;
    this.patch(id, { busy: true, error: null });
    this.inFlight.add(id);
    let reply: unknown;
    try {
      reply = await this.commands.approvalAnswer(id, allow, remember);
    } catch {
      reply = { ok: false, error: this.t("desktop.approvals.notSent") };
    }
    this.inFlight.delete(id);
    const expired = this.expiredInFlight.delete(id);
    const object = isPlainObject(reply) ? reply : {};
    if (object.cancelled === true) {
      this.patch(id, { busy: false });
      return { ok: false };
    }
    if (object.stale === true) {
      this.without(id);
      return { ok: false, error: this.t("desktop.approvals.alreadyAnswered") };
    }
    if (object.ok === false) {
      const error = typeof object.error === "string" && object.error !== "" ? object.error : this.t("desktop.approvals.notReached");
      this.patch(id, { busy: false, error });
      return { ok: false, error };
    }
    this.without(id);
    return expired ? { ok: false, error: this.t("desktop.approvals.tooLate") } : { ok: true };
  }
}
