/**
 * The sign-in generation: grows when a read of the current user names another
 * user than the read before it. Requests remember it when they start and fail
 * with SessionChangedError if it moved, and the shell remounts on a new one.
 */
let generation = 0;
let lastUserId: string | null = null;
const listeners = new Set<() => void>();

export function signInGeneration(): number {
  return generation;
}

export function subscribeSignInGeneration(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Records the user a read of the current user answered; a different one starts a new generation. */
export function noteSignedInUser(userId: string): void {
  if (lastUserId !== null && lastUserId !== userId) {
    generation += 1;
    for (const listener of [...listeners]) listener();
  }
  lastUserId = userId;
}
