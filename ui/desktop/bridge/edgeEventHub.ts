import { translateDesktop } from "../i18n/translateDesktop";
import type { BridgeCommands } from "./bridgeCommands";

export type AgentEvent = Record<string, unknown>;
export type EventHandler = (event: AgentEvent) => void;

/**
 * Routes the agent's events to the bridged request or socket they belong to, by id, and
 * ends all of them when the link drops. One per page; the maps are only touched on the
 * page's event loop.
 */
export class EdgeEventHub {
  private readonly requests = new Map<string, EventHandler>();
  private readonly sockets = new Map<string, EventHandler>();
  private started: Promise<void> | null = null;
  private listeningToEvents = false;
  private listeningToConnection = false;

  constructor(private readonly commands: BridgeCommands) {}

  /**
   * Subscribes and resets the agent's side once; every caller awaits the same promise.
   * A start that failed is forgotten, so the next request tries again instead of every
   * request failing until the page reloads.
   */
  start(): Promise<void> {
    this.started ??= this.begin().catch((error: unknown) => {
      this.started = null;
      throw error;
    });
    return this.started;
  }

  addRequest(id: string, handler: EventHandler): void {
    this.requests.set(id, handler);
  }

  removeRequest(id: string): void {
    this.requests.delete(id);
  }

  addSocket(id: string, handler: EventHandler): void {
    this.sockets.set(id, handler);
  }

  removeSocket(id: string): void {
    this.sockets.delete(id);
  }

  // Each subscription is made once only, even over retries: a second one would route
  // every event twice.
  private async begin(): Promise<void> {
    if (!this.listeningToEvents) {
      await this.commands.onEdgeEvent((event) => this.route(event));
      this.listeningToEvents = true;
    }
    if (!this.listeningToConnection) {
      await this.commands.onEdgeConnection((connected) => {
        if (!connected) this.linkLost();
      });
      this.listeningToConnection = true;
    }
    await this.commands.edgeCall("ovra.reset", {});
  }

  // Runs for every event of the agent, so it does one lookup and nothing more.
  private route(event: unknown): void {
    if (typeof event !== "object" || event === null) return;
    const record = event as AgentEvent;
    const kind = record.event;
    if (typeof kind !== "string") return;
    if (kind.startsWith("ovra.http.")) this.requests.get(String(record.request))?.(record);
    else if (kind.startsWith("ovra.ws.")) this.sockets.get(String(record.socket))?.(record);
  }

  private linkLost(): void {
    const text = translateDesktop("desktop.connection.lost");
    for (const [id, handler] of [...this.sockets]) {
      handler({ event: "ovra.ws.closed", socket: id, code: 1006, reason: text });
    }
    for (const [id, handler] of [...this.requests]) {
      handler({ event: "ovra.http.end", request: id, error: text });
    }
  }
}
