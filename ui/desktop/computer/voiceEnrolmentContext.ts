import { createContext, useContext } from "react";

export type VoiceEnrolmentState =
  | { kind: "idle" }
  | { kind: "running"; prompt: string | null }
  | { kind: "done" }
  | { kind: "failed"; message: string };

export interface VoiceEnrolment {
  state: VoiceEnrolmentState;
  start(name: string): Promise<void>;
  cancel(): void;
}

/** One enrolment shared by the rail footer's banner and the settings section. */
export const VoiceEnrolmentContext = createContext<VoiceEnrolment | null>(null);

export function useVoiceEnrolmentContext(): VoiceEnrolment {
  const value = useContext(VoiceEnrolmentContext);
  if (value === null) throw new Error("useVoiceEnrolmentContext needs a VoiceEnrolmentContext provider.");
  return value;
}
