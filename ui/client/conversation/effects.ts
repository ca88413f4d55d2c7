import type { SendTag } from "./inputs";

export type ConversationCallback = "onTurnStart" | "onDelta" | "onComplete" | "onRetracted";

/** What the engine asks its hook to do; the hook does it and reports results as inputs. */
export type ConversationEffect =
  /** Send on the conversation's socket; with a tag, the outcome comes back as "socketSendResult". */
  | { type: "socketSend"; messageType: string; payload: Record<string, unknown>; tag?: SendTag }
  | { type: "loadNewest"; epoch: number; load: number; convId: string }
  | { type: "startDeclinedTimer"; token: number; ms: number }
  | { type: "cancelDeclinedTimer" }
  | { type: "callback"; name: ConversationCallback; text?: string }
  | { type: "resubscribe"; sessionId: string };
