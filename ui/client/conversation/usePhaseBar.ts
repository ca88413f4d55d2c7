import { useEffect, useState } from "react";
import { phaseBar, type PhaseBar } from "./phaseBar";
import type { StreamPhase } from "./types";

// The bar changes at most once a second (its count), and once at 400 ms when it appears.
const TICK_MS = 200;

/** The busy line for the phase now, kept current while a phase stands. */
export function usePhaseBar(phase: StreamPhase | null): PhaseBar | null {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    setNow(Date.now());
    if (!phase) return undefined;
    const timer = setInterval(() => setNow(Date.now()), TICK_MS);
    return () => clearInterval(timer);
  }, [phase]);
  return phaseBar(phase, now);
}
