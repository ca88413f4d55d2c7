import { demoData, type DemoData, type Message } from "./demoData";
import { HttpFailure } from "./http";

/**
 * State an operation keeps beside the demo account's data: made on first use, and made anew
 * after a reset of the store, since a reset brings new data.
 */
export function besideData<T>(make: () => T): (data: DemoData) => T {
  const states = new WeakMap<DemoData, T>();
  return (data) => {
    let state = states.get(data);
    if (state === undefined) {
      state = make();
      states.set(data, state);
    }
    return state;
  };
}

/** The server's memory: the demo account, changed by what the client does. */
export class Store {
  data: DemoData;
  private nextMessageId: number;
  private nextSessionNumber = 1;

  constructor(data: DemoData = demoData()) {
    this.data = data;
    this.nextMessageId = Math.max(0, ...data.messages.map((message) => message.id)) + 1;
  }

  reset(data: DemoData = demoData()): void {
    this.data = data;
    this.nextMessageId = Math.max(0, ...data.messages.map((message) => message.id)) + 1;
  }

  agent(id: string) {
    const agent = this.data.agents.find((candidate) => candidate.id === id);
    if (!agent) throw new HttpFailure(404, "Agent not found", "errors.agent_not_found");
    return agent;
  }

  session(id: string) {
    const session = this.data.sessions.find((candidate) => candidate.id === id);
    if (!session) throw new HttpFailure(404, "Session not found", "SESSION_NOT_FOUND");
    return session;
  }

  hasSession(id: string): boolean {
    return this.data.sessions.some((candidate) => candidate.id === id);
  }

  newSessionId(): string {
    return `session-new-${this.nextSessionNumber++}`;
  }

  // Workspace files are kept as one character per byte, so text and pictures share a map.
  writeFile(sessionId: string, path: string, bytes: Buffer): void {
    (this.data.files[sessionId] ??= {})[path] = bytes.toString("latin1");
  }

  readFile(sessionId: string, path: string): Buffer | null {
    const stored = this.data.files[sessionId]?.[path];
    return stored === undefined ? null : Buffer.from(stored, "latin1");
  }

  messagesOf(sessionId: string): Message[] {
    return this.data.messages.filter((message) => message.session_id === sessionId);
  }

  addMessage(message: Omit<Message, "id" | "created_at"> & { created_at?: string }): Message {
    const stored: Message = { id: this.nextMessageId++, created_at: new Date().toISOString(), ...message };
    this.data.messages.push(stored);
    const session = this.data.sessions.find((candidate) => candidate.id === message.session_id);
    if (session) session.last_active = stored.created_at;
    return stored;
  }
}
