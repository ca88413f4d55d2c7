// A captured prompt as the prompt viewer reads it: the model, the rounds of
// messages it was sent (a round re-issued after an empty answer is marked) and
// the tools it was offered.
import { isPlainObject } from "../kit/isPlainObject";

export interface PromptMessage {
  role: string;
  content: string;
}

export interface PromptRound {
  messages: PromptMessage[];
  reissued: boolean;
}

export interface CapturedPrompt {
  model: string;
  rounds: PromptRound[];
  tools: unknown[];
  raw: unknown;
}

function contentText(value: unknown): string {
  if (typeof value === "string") return value;
  return JSON.stringify(value, null, 2) ?? "";
}

function messagesOf(raw: unknown): PromptMessage[] {
  if (!Array.isArray(raw)) return [];
  return raw.filter(isPlainObject).map((message) => ({ role: typeof message.role === "string" ? message.role : "", content: contentText(message.content) }));
}

/** The prompt, or null when the reply holds none. */
export function readPrompt(reply: unknown): CapturedPrompt | null {
  const prompt = isPlainObject(reply) && isPlainObject(reply.prompt) ? reply.prompt : reply;
  if (!isPlainObject(prompt)) return null;
  const rounds: PromptRound[] = Array.isArray(prompt.rounds)
    ? prompt.rounds.filter(isPlainObject).map((round) => ({ messages: messagesOf(round.messages), reissued: round.retry === true || round.reissued === true }))
    : Array.isArray(prompt.messages)
      ? [{ messages: messagesOf(prompt.messages), reissued: false }]
      : [];
  if (rounds.length === 0) return null;
  return {
    model: typeof prompt.model === "string" ? prompt.model : "",
    rounds,
    tools: Array.isArray(prompt.tools) ? prompt.tools : [],
    raw: prompt,
  };
}
