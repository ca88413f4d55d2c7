/**
 * Writes that are sent at once on every change, one at a time per key: while one is
 * in flight, later changes wait, and only the latest of them is sent after it. So
 * answers can never land out of order and overwrite a newer change with an older one.
 */
export class LatestWrites<T> {
  private readonly inFlight = new Set<string>();
  private readonly waiting = new Map<string, T>();

  constructor(
    private readonly send: (key: string, value: T) => Promise<unknown>,
    private readonly settled: (key: string, error: unknown | null) => void = () => {},
  ) {}

  /** Whether any write is in flight or waiting. */
  get busy(): boolean {
    return this.inFlight.size > 0;
  }

  write(key: string, value: T): void {
    if (this.inFlight.has(key)) {
      this.waiting.set(key, value);
      return;
    }
    this.inFlight.add(key);
    void this.run(key, value);
  }

  private async run(key: string, value: T): Promise<void> {
    let next: T | undefined = value;
    while (next !== undefined) {
      let error: unknown | null = null;
      try {
        await this.send(key, next);
      } catch (caught) {
        error = caught ?? new Error("write failed");
      }
      next = this.waiting.get(key);
      this.waiting.delete(key);
      if (next === undefined) this.inFlight.delete(key);
      this.settled(key, error);
    }
  }
}
