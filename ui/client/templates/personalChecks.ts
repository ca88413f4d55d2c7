// The personal assistant is created only after its extra checks: the same account, a plan
// that gives access, the page's version still published, and nothing changed in price or
// access since the person last looked. A check's late answer never overrides a newer one.
import { ApiError } from "../api/errors";
import type { Agent } from "../api/types";
import { isPlainObject } from "../kit/isPlainObject";
import { readPage, readPrice, type Price, type TemplatePage } from "./templateRules";

export type PersonalIssue = "account" | "access" | "unavailable" | "updated" | "template" | "changed" | "unverified";
export type CheckKind = "next" | "create" | "refresh" | "restore";

export interface AccountSnapshot {
  generation: number;
  user_id: string;
  role: string;
  usage_enforced: boolean;
  has_plan: boolean;
  price: Price | null;
}

/** The snapshot of the account and the price, or null when anything in it is not as it must be. */
export function snapshotOf(me: unknown, generation: number, rawPrice: unknown): AccountSnapshot | null {
  if (!isPlainObject(me) || typeof me.id !== "string" || me.id === "") return null;
  const role = typeof me.role === "string" ? me.role : "user";
  if (role !== "user" && role !== "admin") return null;
  const price = rawPrice === null || rawPrice === undefined ? null : readPrice(rawPrice);
  if (rawPrice !== null && rawPrice !== undefined && price === null) return null;
  return { generation, user_id: me.id, role, usage_enforced: me.usage_enforced === true, has_plan: me.has_plan === true, price };
}

const sameSnapshot = (a: AccountSnapshot, b: AccountSnapshot) => JSON.stringify(a) === JSON.stringify(b);

/** Statuses that mean "we could not verify", not "it failed". */
const UNVERIFIED = new Set([401, 403, 404, 409, 412]);

export type CreateOutcome =
  | { kind: "fields"; errors: Record<string, string> }
  | { kind: "badVersion" }
  | { kind: "nameTaken" }
  | { kind: "unverified" }
  | { kind: "unknown" }
  | { kind: "failed"; message: string | null };

/** Field errors of a 422 answer, keyed by question. */
export function fieldErrors(error: unknown): Record<string, string> | null {
  if (!(error instanceof ApiError) || error.status !== 422 || !isPlainObject(error.body) || !isPlainObject(error.body.errors)) return null;
  const errors = Object.fromEntries(Object.entries(error.body.errors).map(([key, value]) => [key, typeof value === "string" ? value : ""]));
  return Object.keys(errors).length > 0 ? errors : null;
}

/**
 * What a failed create means. For any template: a refusal naming fields returns to the
 * questions. For the personal assistant the codes decide, and anything else is unknown.
 * For other templates a refusal with a status below 500 failed for sure; a lost answer or
 * a server error leaves the outcome unknown.
 */
export function createOutcome(error: unknown, personal: boolean): CreateOutcome {
  const errors = fieldErrors(error);
  if (errors) return { kind: "fields", errors };
  const status = error instanceof ApiError ? error.status : null;
  const code = error instanceof ApiError ? error.code : undefined;
  if (personal) {
    if (status === 422 && code === "templates.bad_version") return { kind: "badVersion" };
    if (status === 409 && code === "templates.name_taken") return { kind: "nameTaken" };
    if (status !== null && UNVERIFIED.has(status)) return { kind: "unverified" };
    return { kind: "unknown" };
  }
  if (status === 409 && code === "templates.name_taken") return { kind: "nameTaken" };
  if (status !== null && status < 500) return { kind: "failed", message: error instanceof ApiError ? error.detail ?? null : null };
  return { kind: "unknown" };
}

/**
 * After a create whose answer was lost: the agent it made after all, found in the list read
 * again as one of that name whose id was not there before, or null when it was not made. A
 * list that cannot be read throws: whether the agent exists stays unknown.
 */
export async function lookForCreated(listAgents: () => Promise<unknown>, before: ReadonlySet<string>, name: string): Promise<Agent | null> {
  const now = await listAgents();
  return (
    (Array.isArray(now) ? now : []).find(
      (candidate): candidate is Agent => isPlainObject(candidate) && typeof candidate.id === "string" && !before.has(candidate.id) && candidate.name === name,
    ) ?? null
  );
}

export interface CheckApi {
  getMe: () => Promise<unknown>;
  getTemplate: (slug: string) => Promise<unknown>;
}

export interface CheckState {
  snapshot: AccountSnapshot | null;
  issue: PersonalIssue | null;
  /** The newer page offered through "Review new version". */
  newer: TemplatePage | null;
  checking: boolean;
}

/**
 * The checks of one setup of the personal assistant. Each check reads the account and the
 * template again; an answer that arrives after a newer check began, or after the sign-in
 * generation moved, is dropped.
 */
export class PersonalChecks {
  private sequence = 0;
  private firstUser: string | null = null;
  private rejected = new Set<number>();
  state: CheckState = { snapshot: null, issue: null, newer: null, checking: false };

  constructor(
    private readonly api: CheckApi,
    private page: TemplatePage,
    private readonly generation: () => number,
    private readonly onChange: (state: CheckState) => void,
  ) {}

  /** The page the setup follows now (after "Review new version"). */
  usePage(page: TemplatePage): void {
    this.page = page;
    this.set({ newer: null, issue: null });
  }

  /** The server refused the page's version: it is not offered again. */
  rejectVersion(): void {
    if (this.page.version !== null) this.rejected.add(this.page.version);
  }

  /** Whether the setup may go on: a snapshot of this generation and no open issue. */
  ready(): boolean {
    return this.state.snapshot !== null && this.state.snapshot.generation === this.generation() && this.state.issue === null && !this.state.checking;
  }

  private set(patch: Partial<CheckState>): void {
    this.state = { ...this.state, ...patch };
    this.onChange(this.state);
  }

  /** Reads the account once, on opening. */
  async open(): Promise<boolean> {
    return this.check("refresh");
  }

  async check(kind: CheckKind): Promise<boolean> {
    const mine = ++this.sequence;
    const generation = this.generation();
    const current = () => mine === this.sequence && generation === this.generation();
    const previous = this.state.snapshot;
    const issueOpen = this.state.issue !== null;
    this.set({ checking: true });
    let me: unknown;
    try {
      me = await this.api.getMe();
    } catch {
      if (current()) this.set({ checking: false, issue: "unverified", snapshot: null });
      return false;
    }
    if (!current()) return false;
    const user = isPlainObject(me) && typeof me.id === "string" ? me.id : null;
    if (this.firstUser === null && user) this.firstUser = user;
    if (user !== this.firstUser) {
      this.set({ checking: false, issue: "account" });
      return false;
    }
    if (kind === "restore") {
      this.set({ checking: false });
      return true;
    }
    let fresh: TemplatePage | null;
    let rawPrice: unknown;
    try {
      const answer = await this.api.getTemplate(this.page.slug);
      rawPrice = isPlainObject(answer) ? answer.price : undefined;
      fresh = readPage(answer);
    } catch {
      if (current()) this.set({ checking: false, issue: "unverified" });
      return false;
    }
    if (!current()) return false;
    const page = this.page;
    if (
      !fresh ||
      fresh.slug !== page.slug ||
      fresh.version === null ||
      page.version === null ||
      fresh.version < page.version ||
      fresh.type !== page.type ||
      fresh.author.kind !== page.author.kind ||
      fresh.author.name !== page.author.name ||
      fresh.language !== page.language
    ) {
      this.set({ checking: false, issue: "template" });
      return false;
    }
    const snapshot = snapshotOf(me, generation, rawPrice);
    if (!snapshot) {
      this.set({ checking: false, issue: "unverified" });
      return false;
    }
    if (snapshot.usage_enforced && !snapshot.has_plan) {
      this.set({ checking: false, snapshot, issue: "access" });
      return false;
    }
    if (fresh.version > page.version) {
      this.set({ checking: false, snapshot, issue: "updated", newer: fresh });
      return false;
    }
    if (this.rejected.has(fresh.version)) {
      this.set({ checking: false, snapshot, issue: "unavailable" });
      return false;
    }
    if (kind === "create" && (previous === null || !sameSnapshot(previous, snapshot) || snapshot.price !== null || issueOpen)) {
      this.set({ checking: false, snapshot, issue: "changed" });
      return false;
    }
    this.set({ checking: false, snapshot, issue: null });
    return true;
  }
}

/**
 * Answers that carry over to a newer version: those whose key exists there with the same
 * kind, and for a choice only when the answer is still one of its choices.
 */
export function carriedAnswers<T>(answers: Record<string, T>, from: TemplatePage, to: TemplatePage): Record<string, T> {
  const kept: Record<string, T> = {};
  for (const [key, answer] of Object.entries(answers)) {
    const before = from.fillins.find((question) => question.key === key);
    const after = to.fillins.find((question) => question.key === key);
    if (!before || !after || before.kind !== after.kind) continue;
    if (after.kind === "choice" && !after.choices.includes(String(answer))) continue;
    kept[key] = answer;
  }
  return kept;
}
