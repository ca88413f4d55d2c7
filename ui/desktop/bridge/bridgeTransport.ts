import type { Transport } from "../../client/api/transport";
import type { BridgeCommands } from "./bridgeCommands";
import { createBridgedFetch } from "./bridgedFetch";
import { createBridgedWebSocket } from "./bridgedWebSocket";
import { EdgeEventHub } from "./edgeEventHub";

/** The web client's transport for the desktop: every request and socket goes through the agent. */
export function createBridgeTransport(commands: BridgeCommands): Transport {
  const hub = new EdgeEventHub(commands);
  return {
    fetch: createBridgedFetch(commands, hub),
    WebSocket: createBridgedWebSocket(commands, hub) as unknown as Transport["WebSocket"],
  };
}
