// A computer's voice rules: the first rule that matches who is speaking decides. The
// rules are checked on the server 200 ms after the last edit; only the newest check's
// answer counts, so a slow answer to an older edit never marks the rules of a newer one.

export type Memory = "normal" | "off_record" | "fresh";

export const MEMORY_MODES: readonly (readonly [Memory, string])[] = [
  ["normal", "On the record"],
  ["off_record", "Off the record"],
  ["fresh", "Fresh"],
];

export const ANYONE_ELSE = "unknown";

export type VoiceRule =
  | { who: string; ignore: true }
  | { who: string; answer: { agents: string[]; default: string; memory: Memory } }
  /** A rule the server could not read: kept and sent back as it came. */
  | { raw: unknown; problem: string };

export function isUnreadable(rule: VoiceRule): rule is { raw: unknown; problem: string } {
  return "raw" in rule;
}

/** A new rule ignores the first voice that has no rule yet, else anyone else. */
export function newRule(rules: readonly VoiceRule[], profileIds: readonly string[]): VoiceRule {
  const taken = new Set(rules.map((rule) => ("who" in rule ? rule.who : null)));
  return { who: profileIds.find((id) => !taken.has(id)) ?? ANYONE_ELSE, ignore: true };
}

/** An answer's agents changed: the default stays while it is still among them, else the first. */
export function withAgents(rule: { who: string; answer: { agents: string[]; default: string; memory: Memory } }, agents: string[]) {
  const keep = agents.includes(rule.answer.default) ? rule.answer.default : (agents[0] ?? "");
  return { ...rule, answer: { ...rule.answer, agents, default: keep } };
}

export function moveRule<T>(rules: readonly T[], index: number, by: -1 | 1): T[] {
  const target = index + by;
  if (target < 0 || target >= rules.length) return [...rules];
  const next = [...rules];
  [next[index], next[target]] = [next[target]!, next[index]!];
  return next;
}

/** The problems a check answered, one per rule in order (empty text for a sound rule). */
export function problemsOf(answer: unknown, count: number): string[] {
  const given = answer && typeof answer === "object" ? (answer as { problems?: unknown }).problems : undefined;
  const list = Array.isArray(given) ? given : [];
  return Array.from({ length: count }, (_, index) => (typeof list[index] === "string" ? (list[index] as string) : ""));
}

/**
 * Runs a check a while after the last change, and hands on only the newest check's
 * result (null when it failed). `busy` is true from a change until its result is in.
 */
export class LatestCheck<V, R> {
  private sequence = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private stopped = false;

  constructor(
    private readonly run: (value: V) => Promise<R>,
    private readonly apply: (result: R | null) => void,
    private readonly busy: (busy: boolean) => void = () => undefined,
    private readonly delayMs = 200,
  ) {}

  change(value: V): void {
    const mine = ++this.sequence;
    if (this.timer !== null) clearTimeout(this.timer);
    this.busy(true);
    this.timer = setTimeout(() => {
      this.timer = null;
      const settle = (result: R | null) => {
        if (this.stopped || mine !== this.sequence) return;
        this.apply(result);
        this.busy(false);
      };
      this.run(value).then(settle, () => settle(null));
    }, this.delayMs);
  }

  stop(): void {
    this.stopped = true;
    if (this.timer !== null) clearTimeout(this.timer);
  }
}

/** A failed save's message without a leading status: "422: Bad rule" → "Bad rule". */
export function saveMessage(message: string): string {
  return message.replace(/^\d{3}: /, "");
}
