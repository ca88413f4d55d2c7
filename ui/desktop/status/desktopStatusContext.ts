import { createContext, useContext } from "react";

/** The agent's last "status" reply, without its "ok" and "id". */
export type AgentStatus = Record<string, unknown>;

export interface DesktopStatus {
  /** null until the shell has said whether the link is up. */
  connected: boolean | null;
  status: AgentStatus | null;
}

export const DesktopStatusContext = createContext<DesktopStatus | null>(null);

/** The one status the desktop root keeps; every desktop screen reads it from here. */
export function useDesktopStatusContext(): DesktopStatus {
  const value = useContext(DesktopStatusContext);
  if (value === null) throw new Error("useDesktopStatusContext needs a DesktopStatusContext provider.");
  return value;
}
