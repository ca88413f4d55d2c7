import { useSyncExternalStore } from "react";
import { signInGeneration, subscribeSignInGeneration } from "./signInGeneration";

/** The sign-in generation, re-rendering when another user signs in (the shell keys its tree on it). */
export function useSignInGeneration(): number {
  return useSyncExternalStore(subscribeSignInGeneration, signInGeneration);
}
