const AGENT_KEY = "ovra_current_agent_id";
const API_KEY = "ovra_api_key";

function readStorage(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function normalise(value: string | null | undefined): string | null {
  const trimmed = (value ?? "").trim();
  return trimmed === "" || trimmed === "default" ? null : trimmed;
}

// Read once: the agent picked in an earlier visit. The server may no longer
// know it, which the request core finds out and then forgets it for good.
let agent: string | null = normalise(readStorage(AGENT_KEY));
let restoredFromStorage = agent !== null;

export function currentAgent(): string | null {
  return agent;
}

export function agentRestoredFromStorage(): boolean {
  return restoredFromStorage;
}

export function setCurrentAgent(agentId: string | null): void {
  agent = normalise(agentId);
  restoredFromStorage = false;
}

/** The stored agent is unknown to the server: drop it from memory and storage. */
export function forgetCurrentAgent(): void {
  agent = null;
  restoredFromStorage = false;
  try {
    window.localStorage.removeItem(AGENT_KEY);
  } catch {
    // Nothing more to do: memory no longer names it.
  }
}

/** The API key, read at every request so a key stored by another page is used at once. */
export function storedApiKey(): string | null {
  const key = readStorage(API_KEY);
  return key ? key : null;
}

export function agentHeaders(): Record<string, string> {
  const headers: Record<string, string> = {};
  if (agent !== null) headers["X-Ovra-Agent"] = agent;
  const key = storedApiKey();
  if (key !== null) headers["X-API-Key"] = key;
  return headers;
}
