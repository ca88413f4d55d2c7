import { createContext, useContext } from "react";

export interface SettingsAgent {
  id: string;
  name: string;
  [field: string]: unknown;
}

export type AgentsStatus = "loading" | "ready" | "failed";

/** What the dialog shares with every tab: the account, the agents and the error bar. */
export interface SettingsData {
  isAdmin: boolean;
  settings: Record<string, unknown>;
  /** Writes a partial settings object and keeps the shown copy in step; rejects on failure. */
  updateSettings(changes: Record<string, unknown>): Promise<void>;
  providers: readonly { id: string; name: string; models: readonly string[]; [field: string]: unknown }[];
  credentials: readonly Record<string, unknown>[];
  reloadCredentials(): Promise<void>;
  voices: Record<string, unknown> | null;
  agents: readonly SettingsAgent[];
  agentsStatus: AgentsStatus;
  retryAgents(): void;
  reportError(message: string): void;
  /** For the teams tab: opens a team (optionally on its members or invitations) or starts a new one. */
  onOpenTeam?: (teamId: string, view?: "members" | "invites") => void;
  onCreateTeam?: () => void;
  /** False once the dialog has closed: answers arriving later are dropped. */
  isOpen(): boolean;
}

export const SettingsContext = createContext<SettingsData | null>(null);

export function useSettingsData(): SettingsData {
  const value = useContext(SettingsContext);
  if (value === null) throw new Error("useSettingsData needs the settings dialog around it.");
  return value;
}

export function errorText(error: unknown): string {
  if (error instanceof Error && error.message !== "") return error.message;
  return typeof error === "string" && error !== "" ? error : "Something went wrong.";
}
