import type { EventDelivery } from "../desktop/desktopCommands";

// A scripted stand-in for the shell's page bridge, for the desktop layer's hook and
// component tests: every command is recorded, "edge_call" answers per operation, other
// commands per command name, and the test pushes agent events and connection changes.

export type Answer = (args: Record<string, unknown>) => unknown | Promise<unknown>;

export interface FakePageBridge {
  calls: { command: string; args: Record<string, unknown> }[];
  /** The operations sent through "edge_call", in order. */
  ops(): string[];
  /** Answers one agent operation of "edge_call" (its params are handed over). */
  op(name: string, answer: Answer): void;
  /** Answers one command other than "edge_call". */
  command(name: string, answer: Answer): void;
  event(event: unknown): void;
  connection(connected: boolean): void;
  /** How many listeners are still subscribed. */
  listeners(): number;
  remove(): void;
}

export function installFakePageBridge(): FakePageBridge {
  const ops = new Map<string, Answer>();
  const commands = new Map<string, Answer>([["edge_connected", () => true]]);
  const handlers = new Set<{ event: string; handler: (delivery: EventDelivery) => void }>();
  const deliver = (event: string, payload: unknown) => {
    for (const entry of [...handlers]) if (entry.event === event) entry.handler({ event, payload });
  };
  const fake: FakePageBridge = {
    calls: [],
    ops: () => fake.calls.filter((call) => call.command === "edge_call").map((call) => String(call.args.op)),
    op: (name, answer) => void ops.set(name, answer),
    command: (name, answer) => void commands.set(name, answer),
    event: (event) => deliver("edge://event", event),
    connection: (connected) => deliver("edge://connection", { connected }),
    listeners: () => handlers.size,
    remove: () => {
      delete window.__OVRA_IPC__;
    },
  };
  window.__OVRA_IPC__ = Object.freeze({
    invoke: async (command: string, args: Record<string, unknown>) => {
      fake.calls.push({ command, args });
      if (command === "edge_call") {
        const answer = ops.get(String(args.op));
        return answer ? answer((args.params ?? {}) as Record<string, unknown>) : { ok: true };
      }
      const answer = commands.get(command);
      return answer ? answer(args) : { ok: true };
    },
    listen: async (event: string, handler: (delivery: EventDelivery) => void) => {
      const entry = { event, handler };
      handlers.add(entry);
      return () => void handlers.delete(entry);
    },
  });
  return fake;
}
