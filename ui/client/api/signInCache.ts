import { signInGeneration } from "./signInGeneration";

/**
 * One answer kept for the current sign-in: asked again once another user signs in,
 * and asked again next time when the read failed (a failure is shown as the fallback
 * for now, never kept).
 */
export class SignInCache<T> {
  private held: { generation: number; answer: Promise<T> } | null = null;

  constructor(private readonly fallback: T) {}

  get(read: () => Promise<T>): Promise<T> {
    const generation = signInGeneration();
    if (this.held && this.held.generation === generation) return this.held.answer;
    const answer: Promise<T> = Promise.resolve()
      .then(read)
      .catch(() => {
        if (this.held?.answer === answer) this.held = null;
        return this.fallback;
      });
    this.held = { generation, answer };
    return answer;
  }

  forget(): void {
    this.held = null;
  }
}
