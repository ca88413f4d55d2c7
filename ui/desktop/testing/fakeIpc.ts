import type { EventDelivery } from "../desktopCommands";

// A scripted stand-in for the page bridge the shell injects: every command is recorded,
// replies come from scripts per command (or per agent operation for edge_call), and the
// test pushes agent events and connection changes.

export type IpcScript = (args: Record<string, unknown>) => unknown | Promise<unknown>;

export interface FakeIpc {
  calls: { command: string; args: Record<string, unknown> }[];
  /** Scripts a command, or an agent operation as "edge_call:OP". */
  script(name: string, reply: IpcScript): void;
  push(event: unknown): void;
  connection(connected: boolean): void;
  /** The edge_call operations sent, with their params, in order. */
  ops(op?: string): { op: string; params: unknown }[];
  named(command: string): Record<string, unknown>[];
  remove(): void;
}

export function installFakeIpc(): FakeIpc {
  const scripts = new Map<string, IpcScript>();
  const handlers = new Map<string, Set<(delivery: EventDelivery) => void>>();
  const deliver = (event: string, payload: unknown) =>
    [...(handlers.get(event) ?? [])].forEach((handler) => handler({ event, payload }));
  const fake: FakeIpc = {
    calls: [],
    script: (name, reply) => void scripts.set(name, reply),
    push: (event) => deliver("edge://event", event),
    connection: (connected) => deliver("edge://connection", { connected }),
    ops: (op) =>
      fake.calls
        .filter((call) => call.command === "edge_call" && (op === undefined || call.args.op === op))
        .map((call) => ({ op: String(call.args.op), params: call.args.params })),
    named: (command) => fake.calls.filter((call) => call.command === command).map((call) => call.args),
    remove: () => {
      delete window.__OVRA_IPC__;
    },
  };
  window.__OVRA_IPC__ = Object.freeze({
    invoke: async (command: string, args: Record<string, unknown>) => {
      fake.calls.push({ command, args });
      const script = (command === "edge_call" ? scripts.get(`edge_call:${String(args.op)}`) : undefined) ?? scripts.get(command);
      if (script) return script(command === "edge_call" ? ((args.params ?? {}) as Record<string, unknown>) : args);
      return command === "edge_artifact" || command === "edge_session" ? null : command === "edge_approvals" ? [] : { ok: true };
    },
    listen: async (event: string, handler: (delivery: EventDelivery) => void) => {
      const set = handlers.get(event) ?? new Set();
      set.add(handler);
      handlers.set(event, set);
      return () => void set.delete(handler);
    },
  });
  return fake;
}
