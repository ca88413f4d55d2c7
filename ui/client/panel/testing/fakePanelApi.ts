// A stand-in for the REST client as the side panel uses it: every call is recorded by
// name with its arguments, and each answer can be replaced per test.
import type { ApiClient } from "../../api/apiClient";

export type Answer = (...args: never[]) => unknown;

export interface FakePanelApi {
  api: ApiClient;
  calls: { name: string; args: unknown[] }[];
  /** The arguments of every call to one operation, in order. */
  callsOf: (name: string) => unknown[][];
  answer: (name: string, answer: Answer) => void;
}

const DEFAULTS: Record<string, Answer> = {
  getWorkspaceDir: () => [{ name: "notes.md", path: "notes.md", is_dir: false }],
  getChannelDir: () => [{ name: "brief.txt", path: "brief.txt", is_dir: false }],
  getAgentHomeDir: () => [{ name: "plan.md", path: "plan.md", is_dir: false }],
  getFileContent: () => ({ path: "notes.md", content: "notes" }),
  getThreadContext: () => ({ instructions: "Be brief.", files: [] }),
  setThreadContext: (_id: never, body: never) => body,
  getHeartbeat: () => ({ enabled: false, cadence_minutes: 60, probe: { type: "command", value: "" }, post_on: "change", last_run: null }),
  setHeartbeat: (_id: never, body: never) => ({ ...(body as object), last_run: null }),
  getThreadNotified: () => ({ notified: null, members: ["agent-ovra", "agent-scout"] }),
  setThreadNotified: (_c: never, _t: never, ids: never, op: never) => ({ notified: op === "clear" ? null : ids, members: ["agent-ovra", "agent-scout"] }),
  listProcesses: () => [],
  processOutput: () => ({ output: "" }),
  stopProcess: () => ({}),
  createDirectory: () => ({}),
  createChannelDirectory: () => ({}),
  deleteFile: () => ({}),
  deleteChannelFile: () => ({}),
  uploadFiles: () => ({ uploaded: [] }),
  uploadChannelFiles: () => ({ uploaded: [] }),
  uploadAgentHomeFiles: () => ({ uploaded: [] }),
};

export function fakePanelApi(answers: Record<string, Answer> = {}): FakePanelApi {
  const table: Record<string, Answer> = { ...DEFAULTS, ...answers };
  const calls: FakePanelApi["calls"] = [];
  const api = new Proxy({} as Record<string, unknown>, {
    get: (_target, name) => {
      if (typeof name !== "string" || !(name in table)) return undefined;
      return async (...args: unknown[]) => {
        calls.push({ name, args });
        return (table[name] as (...values: unknown[]) => unknown)(...args);
      };
    },
  }) as unknown as ApiClient;
  return {
    api,
    calls,
    callsOf: (name) => calls.filter((call) => call.name === name).map((call) => call.args),
    answer: (name, answer) => void (table[name] = answer),
  };
}
