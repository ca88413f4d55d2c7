import { SessionChangedError } from "./errors";
import { signInGeneration } from "./signInGeneration";

let inFlight: { generation: number; answer: Promise<boolean> } | null = null;

/**
 * One session renewal shared by every request that met a 401 in the same
 * generation. Resolves true (repeat the request) or false (the session is
 * gone); fails with SessionChangedError when the user changed or the server
 * could not be asked.
 */
export async function sharedRefresh(generation: number): Promise<boolean> {
  const auth = await import("./authSession");
  if (signInGeneration() !== generation) throw new SessionChangedError();
  if (inFlight) {
    if (inFlight.generation !== generation) throw new SessionChangedError();
    return inFlight.answer;
  }
  const renewal = { generation, answer: Promise.resolve(false) };
  renewal.answer = (async () => {
    try {
      const renewed = await auth.refreshSession();
      if (signInGeneration() !== generation || renewed === null) throw new SessionChangedError();
      if (!renewed) window.dispatchEvent(new Event("ovra-auth-expired"));
      return renewed;
    } finally {
      if (inFlight === renewal) inFlight = null;
    }
  })();
  inFlight = renewal;
  return renewal.answer;
}
