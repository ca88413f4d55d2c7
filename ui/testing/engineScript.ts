import type { RealtimeMessage } from "../client/realtime/RealtimeSocket";
import { conversationReducer } from "../client/conversation/conversationReducer";
import type { ConversationEffect } from "../client/conversation/effects";
import { initialState } from "../client/conversation/engineState";
import type { ConversationInput } from "../client/conversation/inputs";
import type { ConversationState, Message } from "../client/conversation/types";

/** Runs inputs through the engine from a freshly opened conversation, collecting every effect. */
export class EngineScript {
  state: ConversationState;
  effects: ConversationEffect[] = [];
  now = 1_000_000;
  private ids = 0;

  constructor(convId = "s1", socketKey: string | null = null) {
    this.state = initialState(convId, socketKey);
    this.apply({ type: "open", convId, socketKey });
  }

  apply(input: ConversationInput): this {
    const step = conversationReducer(this.state, input, this.now);
    this.state = step.state;
    this.effects.push(...step.effects);
    return this;
  }

  /** A realtime message as the socket delivers it. */
  receive(type: string, payload: Record<string, unknown> = {}, socketSession: string | null = null): this {
    const message: RealtimeMessage = { type, payload };
    this.ids += 2;
    return this.apply({
      type: "realtime",
      message,
      socketSession,
      freshIds: [`fresh-${this.ids - 1}`, `fresh-${this.ids}`],
    });
  }

  chunk(type: string, fields: Record<string, unknown> = {}): this {
    return this.receive("stream_chunk", { type, ...fields });
  }

  /** Answers the newest history load asked for. */
  page(messages: Message[], hasMore = false): this {
    const loads = this.effects.filter((effect) => effect.type === "loadNewest");
    const last = loads[loads.length - 1];
    if (!last || last.type !== "loadNewest") throw new Error("no history load was asked for");
    return this.apply({ type: "newestLoaded", epoch: last.epoch, load: last.load, page: { messages, hasMore } });
  }

  take(): ConversationEffect[] {
    const taken = this.effects;
    this.effects = [];
    return taken;
  }

  count(type: ConversationEffect["type"]): number {
    return this.effects.filter((effect) => effect.type === type).length;
  }

  sends(messageType: string): Record<string, unknown>[] {
    return this.effects.flatMap((effect) =>
      effect.type === "socketSend" && effect.messageType === messageType ? [effect.payload] : [],
    );
  }
}

export function row(id: number, role: Message["role"] = "assistant", content = `row ${id}`): Message {
  return { id, role, content, created_at: "2026-01-01T00:00:00Z" };
}
