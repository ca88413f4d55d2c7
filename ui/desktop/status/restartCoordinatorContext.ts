import { createContext, useContext } from "react";
import type { RestartState } from "./restartTable";

export interface RestartCoordinator {
  state: RestartState;
  /** Asks for a restart once nothing is running; the keys count as pending at once. */
  request(keys?: string[]): void;
  /** Restarts now, interrupting whatever is running. */
  applyNow(): void;
}

export const RestartCoordinatorContext = createContext<RestartCoordinator | null>(null);

export function useRestartCoordinatorContext(): RestartCoordinator {
  const value = useContext(RestartCoordinatorContext);
  if (value === null) throw new Error("useRestartCoordinatorContext needs a RestartCoordinatorContext provider.");
  return value;
}
