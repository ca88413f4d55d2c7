import { signInGeneration } from "../api/signInGeneration";

/**
 * Captures the sign-in generation (and, optionally, a screen's own counter,
 * such as the open conversation's epoch) at the start of an asynchronous job.
 * The returned check tells whether its result may still apply: a result that
 * belongs to a user who is gone, or to a conversation no longer open, must not.
 */
export function captureGeneration(current?: () => number): () => boolean {
  const generation = signInGeneration();
  const own = current?.();
  return () => signInGeneration() === generation && (current === undefined || current() === own);
}
