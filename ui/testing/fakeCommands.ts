import type { BridgeCommands, ReplyObject } from "../desktop/bridge/bridgeCommands";

// A scripted stand-in for the desktop commands, for the bridge's tests: every call is
// recorded, replies come from per-operation scripts, events are pushed by the test.

export type Script = (params: ReplyObject) => unknown | Promise<unknown>;

export interface FakeCommands {
  commands: BridgeCommands;
  calls: { op: string; params: ReplyObject }[];
  confirmations: unknown[];
  script(op: string, reply: Script): void;
  confirm(reply: Script): void;
  push(event: unknown): void;
  connection(connected: boolean): void;
  ops(): string[];
}

export function fakeCommands(): FakeCommands {
  const scripts = new Map<string, Script>();
  let confirmScript: Script = () => ({ ok: true, cancelled: true });
  const eventHandlers: ((event: unknown) => void)[] = [];
  const connectionHandlers: ((connected: boolean) => void)[] = [];
  const fake: FakeCommands = {
    calls: [],
    confirmations: [],
    commands: {
      edgeCall: async (op, params) => {
        fake.calls.push({ op, params: params as ReplyObject });
        const script = scripts.get(op);
        return script ? script(params as ReplyObject) : { ok: true };
      },
      ovraHttpConfirmed: async (request) => {
        fake.confirmations.push(request);
        return confirmScript(request as ReplyObject);
      },
      onEdgeEvent: async (handler) => {
        eventHandlers.push(handler);
        return () => {};
      },
      onEdgeConnection: async (handler) => {
        connectionHandlers.push(handler);
        return () => {};
      },
    },
    script: (op, reply) => scripts.set(op, reply),
    confirm: (reply) => {
      confirmScript = reply;
    },
    push: (event) => eventHandlers.forEach((handler) => handler(event)),
    connection: (connected) => connectionHandlers.forEach((handler) => handler(connected)),
    ops: () => fake.calls.map((call) => call.op),
  };
  return fake;
}
